// Update packages for the updater's benchmarks, signed here with libsodium the way minisign signs
// by default ("ED": Ed25519 over the BLAKE2b-512 digest), with the key and signature files in the
// Base64 form that the settings and the manifest carry.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <sodium.h>

#include "standards/base64/base64.h"

namespace bench {

struct SignedPackage {
  std::vector<std::uint8_t> package;
  std::string public_key_base64;
  std::string signature_base64;
};

// `size` bytes that compress poorly, after an ELF header (so the installer takes them as a program).
inline std::vector<std::uint8_t> sample_package(std::size_t size) {
  std::vector<std::uint8_t> package(size);
  for (std::size_t i = 0; i < package.size(); ++i) package[i] = static_cast<std::uint8_t>(i * 2654435761u >> 13);
  const std::uint8_t elf[] = {0x7F, 'E', 'L', 'F', 2, 1, 1, 0};
  for (std::size_t i = 0; i < sizeof elf && i < size; ++i) package[i] = elf[i];
  return package;
}

// Signs `package` with a new key; the trusted comment names `version`.
inline SignedPackage sign_package(std::vector<std::uint8_t> package, std::string_view version) {
  if (sodium_init() < 0) throw std::runtime_error("libsodium cannot start");
  std::uint8_t public_key[crypto_sign_PUBLICKEYBYTES], secret_key[crypto_sign_SECRETKEYBYTES];
  crypto_sign_keypair(public_key, secret_key);
  const std::uint8_t key_id[8] = {1, 2, 3, 4, 5, 6, 7, 8};

  std::vector<std::uint8_t> key_record = {'E', 'd'};
  key_record.insert(key_record.end(), key_id, key_id + 8);
  key_record.insert(key_record.end(), public_key, public_key + sizeof public_key);

  std::uint8_t digest[crypto_generichash_BYTES_MAX];
  crypto_generichash(digest, sizeof digest, package.data(), package.size(), nullptr, 0);
  std::vector<std::uint8_t> record = {'E', 'D'};
  record.insert(record.end(), key_id, key_id + 8);
  record.resize(record.size() + crypto_sign_BYTES);
  crypto_sign_detached(record.data() + 10, nullptr, digest, sizeof digest, secret_key);

  const std::string comment = "timestamp:1767139200\tfile:package\tversion:" + std::string(version);
  std::vector<std::uint8_t> global_message(record.begin() + 10, record.end());
  global_message.insert(global_message.end(), comment.begin(), comment.end());
  std::uint8_t global[crypto_sign_BYTES];
  crypto_sign_detached(global, nullptr, global_message.data(), global_message.size(), secret_key);

  SignedPackage signed_package{std::move(package), {}, {}};
  signed_package.public_key_base64 =
      base64::encode("untrusted comment: minisign public key\n" + base64::encode(key_record) + "\n");
  signed_package.signature_base64 = base64::encode("untrusted comment: signature\n" + base64::encode(record) +
                                                   "\ntrusted comment: " + comment + "\n" +
                                                   base64::encode(std::span(global)) + "\n");
  return signed_package;
}

}  // namespace bench
