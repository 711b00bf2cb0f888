// Speed of the updater's signature check. "ED" verification of a 256 MiB package is one BLAKE2b-512
// pass plus two Ed25519 verifications, so it is measured against libsodium's raw BLAKE2b-512 over
// the same buffer in the same run (VerifyPrehashedAgainstRawBlake2b reports the ratio of their
// throughputs); "SL" verification is one SLH-DSA-SHA2-128s verification of a small package.
#include <chrono>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>
#include <sodium.h>

#include "plugins/updater/signature.h"
#include "standards/base64/base64.h"

namespace {

using quillora::plugins::updater::RequireSignedVersion;
using quillora::plugins::updater::verify_update_signature;

constexpr std::size_t package_size = std::size_t{256} << 20;

std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::span<const std::uint8_t> as_bytes(std::string_view text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

// A 256 MiB package with an "ED" signature made here with libsodium, as minisign makes it.
struct PrehashedFixture {
  std::vector<std::uint8_t> package;
  std::string public_key_base64;
  std::string signature_base64;

  PrehashedFixture() : package(package_size) {
    for (std::size_t i = 0; i < package.size(); ++i) package[i] = static_cast<std::uint8_t>(i * 2654435761u >> 13);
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

    const std::string comment = "timestamp:1767139200\tfile:package\tversion:1.2.0";
    std::vector<std::uint8_t> global_message(record.begin() + 10, record.end());
    global_message.insert(global_message.end(), comment.begin(), comment.end());
    std::uint8_t global[crypto_sign_BYTES];
    crypto_sign_detached(global, nullptr, global_message.data(), global_message.size(), secret_key);

    public_key_base64 = base64::encode("untrusted comment: minisign public key\n" + base64::encode(key_record) + "\n");
    signature_base64 = base64::encode("untrusted comment: signature\n" + base64::encode(record) + "\ntrusted comment: " +
                                      comment + "\n" + base64::encode(std::span(global)) + "\n");
  }
};

const PrehashedFixture& prehashed() {
  static const PrehashedFixture fixture;
  return fixture;
}

void verify_prehashed(const PrehashedFixture& fixture) {
  if (!verify_update_signature(fixture.package, fixture.public_key_base64, fixture.signature_base64, "1.2.0",
                               RequireSignedVersion::yes)) {
    throw std::runtime_error("the \"ED\" fixture does not verify");
  }
}

void raw_blake2b(const PrehashedFixture& fixture) {
  std::uint8_t digest[crypto_generichash_BYTES_MAX];
  crypto_generichash(digest, sizeof digest, fixture.package.data(), fixture.package.size(), nullptr, 0);
  benchmark::DoNotOptimize(digest);
}

void RawBlake2b512(benchmark::State& state) {
  const auto& fixture = prehashed();
  for (auto _ : state) raw_blake2b(fixture);
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * package_size));
}
BENCHMARK(RawBlake2b512)->Unit(benchmark::kMillisecond);

void VerifyPrehashed(benchmark::State& state) {
  const auto& fixture = prehashed();
  for (auto _ : state) verify_prehashed(fixture);
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * package_size));
}
BENCHMARK(VerifyPrehashed)->Unit(benchmark::kMillisecond);

// Both over the same buffer, alternately, so both see the same machine state; "ratio" is the
// verification's throughput as a fraction of the raw hash's (goal: 0.9 or more).
void VerifyPrehashedAgainstRawBlake2b(benchmark::State& state) {
  const auto& fixture = prehashed();
  std::chrono::steady_clock::duration hashing{}, verifying{};
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    raw_blake2b(fixture);
    const auto middle = std::chrono::steady_clock::now();
    verify_prehashed(fixture);
    verifying += std::chrono::steady_clock::now() - middle;
    hashing += middle - start;
  }
  state.counters["ratio"] = std::chrono::duration<double>(hashing) / std::chrono::duration<double>(verifying);
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * 2 * package_size));
}
BENCHMARK(VerifyPrehashedAgainstRawBlake2b)->Unit(benchmark::kMillisecond);

void VerifySlhDsa(benchmark::State& state) {
  const std::string fixtures = QUILLORA_SOURCE_DIR "/tests/fixtures/slh_dsa/";
  const auto package = read_file(fixtures + "package.bin");
  const auto key = base64::encode(read_file(fixtures + "release.pub"));
  const auto signature = base64::encode(read_file(fixtures + "package-version.sig"));
  for (auto _ : state) {
    if (!verify_update_signature(as_bytes(package), key, signature, "1.2.0", RequireSignedVersion::yes)) {
      state.SkipWithError("the \"SL\" fixture does not verify");
      break;
    }
  }
}
BENCHMARK(VerifySlhDsa)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  if (sodium_init() < 0) return 1;  // the raw hash must use the same implementation as the verifier
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
