// Minisign public-key and signature files, and the verification of a signature against a key:
// Ed25519 (RFC 8032) over the data itself ("Ed") or over its BLAKE2b-512 digest ("ED"), each with a
// global signature over the trusted comment; or SLH-DSA-SHA2-128s (FIPS 205) over the SHA-256
// digest of the data followed by the trusted comment ("SL").
//
//   auto key = minisign::decode_public_key(key_file_text);
//   auto signature = minisign::decode_signature(signature_file_text);
//   if (key && signature) result = minisign::verify(*key, *signature, data);
//
// Errors carry these texts, which callers report as they stand: "Invalid encoding in minisign
// data", "This signature algorithm is not supported by this implementation", "Unexpected signature
// algorithm", "The signature was created with a different key than the one provided" and "The
// signature verification failed".
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "standards/base/result.h"

namespace minisign {

// The two-byte algorithm name at the start of a key or signature record.
enum class Algorithm {
  ed25519,            // "Ed": Ed25519 over the data itself (signatures made with minisign -l)
  ed25519_prehashed,  // "ED": Ed25519 over the BLAKE2b-512 digest of the data
  slh_dsa,            // "SL": SLH-DSA-SHA2-128s over SHA-256(data) || trusted comment
};

using KeyId = std::array<std::uint8_t, 8>;

// A public-key file: line 1 an untrusted comment (not read), line 2 the Base64 text of 42 bytes:
// algorithm (2), key identifier (8), public key (32). Lines end with a line feed, optionally after
// a carriage return.
struct PublicKey {
  Algorithm algorithm;  // "Ed" and "ED" name the same kind of key
  KeyId key_id;
  std::array<std::uint8_t, 32> key;
};

// A signature file: line 1 an untrusted comment (not read); line 2 the Base64 text of the record
// (algorithm, key identifier, then 64 signature bytes for Ed25519 or 7,856 for SLH-DSA); line 3
// "trusted comment: " and the trusted comment; for Ed25519 only, line 4 the Base64 text of the
// 64-byte global signature over the signature bytes followed by the trusted comment.
struct Signature {
  Algorithm algorithm;
  KeyId key_id;
  std::vector<std::uint8_t> signature;
  std::string trusted_comment;
  std::optional<std::array<std::uint8_t, 64>> global_signature;  // present exactly for Ed25519
};

[[nodiscard]] quillora::Result<PublicKey> decode_public_key(std::string_view file_text);
[[nodiscard]] quillora::Result<Signature> decode_signature(std::string_view file_text);

// Verifies `signature` over `data` with `key`: the algorithms must be of one family, the key
// identifiers equal, and every signature (the global one included) valid. `data` is read once, in
// place.
[[nodiscard]] quillora::Result<void> verify(const PublicKey& key, const Signature& signature,
                                            std::span<const std::uint8_t> data);

}  // namespace minisign
