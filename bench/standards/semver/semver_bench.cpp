// The update check's version work: parse the offered version and compare it with the current one.
#include <benchmark/benchmark.h>

#include "standards/semver/semver.h"

namespace {

void BM_ParseVersion(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(semver::parse("1.12.3-rc.2+build.2026.12.31"));
}
BENCHMARK(BM_ParseVersion);

void BM_CompareWithBuild(benchmark::State& state) {
  const auto current = semver::parse("0.1.7").value();
  const auto offered = semver::parse("0.1.8-beta.11+exp.5").value();
  for (auto _ : state) benchmark::DoNotOptimize(semver::compare_with_build(offered, current));
}
BENCHMARK(BM_CompareWithBuild);

}  // namespace

BENCHMARK_MAIN();
