// Building the application context (goal: at most 1 ms median) and the grant query for a remote
// caller (goal: at most 1 µs).
#include <benchmark/benchmark.h>

#include "context/application_context.h"

namespace {

using namespace quillora::context;

// The construction alone; releasing the context afterwards is not timed.
void build_context(benchmark::State& state) {
  for (auto _ : state) {
    auto context = build_application_context(AssetTable{});
    benchmark::DoNotOptimize(context);
    state.PauseTiming();
    context = quillora::fail("released");
    state.ResumeTiming();
  }
}
BENCHMARK(build_context)->Unit(benchmark::kMicrosecond);

void match_grants_remote(benchmark::State& state) {
  static const ApplicationContext context = std::move(*build_application_context(AssetTable{}));
  // A staging page: the fourth grant tested is the first to match, as for most remote calls.
  const CallerOrigin origin = CallerOrigin::remote(*url::parse("https://staging.quillora.example/notes/42?view=full"));
  for (auto _ : state) {
    auto grants = context.authority.match_grants("plugin:updater|check", "main", "main", origin);
    benchmark::DoNotOptimize(grants);
  }
}
BENCHMARK(match_grants_remote)->Unit(benchmark::kNanosecond);

void match_grants_local(benchmark::State& state) {
  static const ApplicationContext context = std::move(*build_application_context(AssetTable{}));
  const CallerOrigin origin = CallerOrigin::local();
  for (auto _ : state) {
    auto grants = context.authority.match_grants("plugin:window|close", "main", "main", origin);
    benchmark::DoNotOptimize(grants);
  }
}
BENCHMARK(match_grants_local)->Unit(benchmark::kNanosecond);

void classify(benchmark::State& state) {
  static const ApplicationContext context = std::move(*build_application_context(AssetTable{}));
  const url::URL address = *url::parse("https://staging.quillora.example/notes/42?view=full");
  for (auto _ : state) {
    auto origin = classify_caller(address, context.config);
    benchmark::DoNotOptimize(origin);
  }
}
BENCHMARK(classify)->Unit(benchmark::kNanosecond);

// What one grant costs to build: its URL pattern and its window glob.
void compile_remote_pattern(benchmark::State& state) {
  for (auto _ : state) {
    auto pattern = RemotePattern::compile("https://staging.quillora.example/*");
    benchmark::DoNotOptimize(pattern);
  }
}
BENCHMARK(compile_remote_pattern)->Unit(benchmark::kMicrosecond);

void compile_window_glob(benchmark::State& state) {
  for (auto _ : state) {
    auto pattern = glob::Pattern::compile("main");
    benchmark::DoNotOptimize(pattern);
  }
}
BENCHMARK(compile_window_glob)->Unit(benchmark::kNanosecond);

}  // namespace

BENCHMARK_MAIN();
