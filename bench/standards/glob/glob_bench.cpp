// Compiling the grant table's window globs (540 times "main") and matching window labels.
#include <benchmark/benchmark.h>

#include "standards/glob/glob.h"

namespace {

// Compiling and matching are timed apart: the matching benchmarks compile their pattern before the
// timed loop, and both pass these default options, for labels and origins alike.
constexpr glob::MatchOptions label_options{};

void BM_Compile540WindowGlobs(benchmark::State& state) {
  for (auto _ : state) {
    std::vector<glob::Pattern> patterns;
    // Room for all 540 keeps regrowth out of the figure; the single allocation and the patterns'
    // destruction still fall inside each timed pass.
    patterns.reserve(540);
    for (int i = 0; i < 540; ++i) patterns.push_back(glob::Pattern::compile("main").value());
    benchmark::DoNotOptimize(patterns.data());
  }
}
BENCHMARK(BM_Compile540WindowGlobs);

void BM_MatchWindowLabel(benchmark::State& state) {
  const auto pattern = glob::Pattern::compile("main").value();
  for (auto _ : state) benchmark::DoNotOptimize(pattern.matches("main", label_options));
}
BENCHMARK(BM_MatchWindowLabel);

void BM_CompileOriginGlob(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(glob::Pattern::compile("https://quillora.example/*"));
}
BENCHMARK(BM_CompileOriginGlob);

void BM_MatchOriginGlob(benchmark::State& state) {
  const auto pattern = glob::Pattern::compile("https://quillora.example/*").value();
  for (auto _ : state) {
    // After the pattern's literal prefix, "notes/2026/12?view=list#top" is left for the star, a
    // text with slashes and a question mark.
    benchmark::DoNotOptimize(pattern.matches("https://quillora.example/notes/2026/12?view=list#top", label_options));
  }
}
BENCHMARK(BM_MatchOriginGlob);

}  // namespace

BENCHMARK_MAIN();
