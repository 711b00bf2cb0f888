// URL patterns as the permission check uses them: compiling the grant table's remote patterns, and
// matching a caller's address on the production origin.
#include <benchmark/benchmark.h>

#include <array>

#include "standards/glob/glob.h"
#include "standards/url/url.h"
#include "standards/url_pattern/url_pattern.h"

namespace {

constexpr std::array<std::string_view, 4> remote_patterns = {
    "https://quillora.example/*", "https://*.quillora.example/*", "http://localhost:3000/*",
    "https://staging.quillora.example/*"};

// A remote pattern as the grants compile it: "*" for an absent or empty search and hash, and for an
// absent, empty or "/" pathname.
url_pattern::URLPattern compile_remote(std::string_view text) {
  url_pattern::Init init = url_pattern::parse_constructor_string(text).value();
  if (!init.search || init.search->empty()) init.search = "*";
  if (!init.hash || init.hash->empty()) init.hash = "*";
  if (!init.pathname || init.pathname->empty() || *init.pathname == "/") init.pathname = "*";
  return url_pattern::URLPattern::create(init).value();
}

void BM_CompileGrantTablePatterns(benchmark::State& state) {
  for (auto _ : state) {
    for (int key = 0; key < 108; ++key) {
      for (const std::string_view text : remote_patterns) benchmark::DoNotOptimize(compile_remote(text));
    }
  }
  state.SetItemsProcessed(state.iterations() * 432);
}
BENCHMARK(BM_CompileGrantTablePatterns)->Unit(benchmark::kMicrosecond);

// Every text of the grant table that is parsed when the table is built: the 432 URL patterns, the
// 540 window globs "main" and the two build addresses (goal: well under 1 ms in all).
void BM_ParseGrantTableTexts(benchmark::State& state) {
  for (auto _ : state) {
    for (int key = 0; key < 108; ++key) {
      for (const std::string_view text : remote_patterns) benchmark::DoNotOptimize(compile_remote(text));
    }
    for (int grant = 0; grant < 540; ++grant) benchmark::DoNotOptimize(glob::Pattern::compile("main"));
    benchmark::DoNotOptimize(url::parse("https://quillora.example/"));
    benchmark::DoNotOptimize(url::parse("http://app.localhost:3000/"));
  }
}
BENCHMARK(BM_ParseGrantTableTexts)->Unit(benchmark::kMicrosecond);

void BM_TestProductionAddress(benchmark::State& state) {
  const auto pattern = compile_remote("https://quillora.example/*");
  for (auto _ : state) benchmark::DoNotOptimize(pattern.test("https://quillora.example/app/notes?id=42"));
}
BENCHMARK(BM_TestProductionAddress);

void BM_TestParsedProductionAddress(benchmark::State& state) {
  const auto pattern = compile_remote("https://quillora.example/*");
  const auto address = url::parse("https://quillora.example/app/notes?id=42").value();
  for (auto _ : state) benchmark::DoNotOptimize(pattern.test(address));
}
BENCHMARK(BM_TestParsedProductionAddress);

void BM_TestSubdomainPatternMiss(benchmark::State& state) {
  const auto pattern = compile_remote("https://*.quillora.example/*");
  for (auto _ : state) benchmark::DoNotOptimize(pattern.test("https://quillora.example.evil/app/notes?id=42"));
}
BENCHMARK(BM_TestSubdomainPatternMiss);

void BM_ExecNamedGroups(benchmark::State& state) {
  const auto pattern = url_pattern::URLPattern::create("https://:tenant.quillora.example/notes/:id(\\d+)").value();
  for (auto _ : state) benchmark::DoNotOptimize(pattern.exec("https://acme.quillora.example/notes/42?id=42"));
}
BENCHMARK(BM_ExecNamedGroups);

}  // namespace

BENCHMARK_MAIN();
