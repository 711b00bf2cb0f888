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
#include "bench/plugins/updater/signed_package.h"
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

// A 256 MiB package with an "ED" signature.
struct PrehashedFixture : bench::SignedPackage {
  PrehashedFixture() : SignedPackage(bench::sign_package(bench::sample_package(package_size), "1.2.0")) {}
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
