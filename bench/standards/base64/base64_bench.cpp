// Decoding the updater's texts: a 152-character public-key file and a package-sized buffer.
#include <benchmark/benchmark.h>

#include "standards/base64/base64.h"

namespace {

void BM_DecodePublicKeyText(benchmark::State& state) {
  const std::string text = base64::encode(std::string(114, 'k'));  // 152 characters
  for (auto _ : state) benchmark::DoNotOptimize(base64::decode(text));
}
BENCHMARK(BM_DecodePublicKeyText);

void BM_EncodeDecodeMegabyte(benchmark::State& state) {
  const std::vector<std::uint8_t> data(1 << 20, 0xA5);
  for (auto _ : state) benchmark::DoNotOptimize(base64::decode(base64::encode(data)));
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(data.size()));
}
BENCHMARK(BM_EncodeDecodeMegabyte);

}  // namespace

BENCHMARK_MAIN();
