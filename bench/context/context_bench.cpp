// Building the application context (goal: at most 1 ms median) and the grant query for a remote
// caller (goal: at most 1 µs).
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <new>

#include "context/application_context.h"

namespace {

// Every allocation of the program, so that a benchmark can report how many its work makes.
std::atomic<std::size_t> allocations{0};

}  // namespace

// g++ 12 takes these replacements for a mismatched pair once they are inlined into their callers
// (-Wmismatched-new-delete), although each operator delete frees what this operator new took from
// malloc.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(std::size_t size) {
  allocations.fetch_add(1, std::memory_order_relaxed);
  if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
#pragma GCC diagnostic pop

namespace {

using namespace quillora::context;

// The construction alone; releasing the context afterwards is not timed. "allocations" counts the
// heap allocations of one construction.
void build_context(benchmark::State& state) {
  std::size_t allocated = 0;
  for (auto _ : state) {
    const std::size_t before = allocations.load(std::memory_order_relaxed);
    auto context = build_application_context(AssetTable{});
    allocated += allocations.load(std::memory_order_relaxed) - before;
    benchmark::DoNotOptimize(context);
    state.PauseTiming();
    context = quillora::fail("released");
    state.ResumeTiming();
  }
  state.counters["allocations"] = benchmark::Counter(static_cast<double>(allocated), benchmark::Counter::kAvgIterations);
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
  std::size_t allocated = 0;
  for (auto _ : state) {
    const std::size_t before = allocations.load(std::memory_order_relaxed);
    auto pattern = RemotePattern::compile("https://staging.quillora.example/*");
    allocated += allocations.load(std::memory_order_relaxed) - before;
    benchmark::DoNotOptimize(pattern);
  }
  state.counters["allocations"] = benchmark::Counter(static_cast<double>(allocated), benchmark::Counter::kAvgIterations);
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
