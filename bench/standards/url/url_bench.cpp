// Parsing speed of the addresses the program handles: a typical page address of the production
// origin, the two build addresses, a deep link, an "Origin" header value and an international host.
#include <benchmark/benchmark.h>

#include "standards/url/url.h"

namespace {

void parse(benchmark::State& state, std::string_view input) {
  for (auto _ : state) {
    auto result = url::parse(input);
    benchmark::DoNotOptimize(result);
  }
}

BENCHMARK_CAPTURE(parse, typical_https, std::string_view("https://quillora.example/app/notes?id=42#top"));
BENCHMARK_CAPTURE(parse, front_end, std::string_view("https://quillora.example/"));
BENCHMARK_CAPTURE(parse, dev_server, std::string_view("http://app.localhost:3000/"));
BENCHMARK_CAPTURE(parse, deep_link, std::string_view("quillora://open/item-7"));
BENCHMARK_CAPTURE(parse, origin_header, std::string_view("https://quillora.example"));
BENCHMARK_CAPTURE(parse, international_host, std::string_view("https://bücher.example/katalog?seite=2"));

void parse_relative(benchmark::State& state) {
  const auto base = url::parse("https://quillora.example/app/notes/7").value();
  for (auto _ : state) {
    auto result = url::parse("../settings?tab=sync", &base);
    benchmark::DoNotOptimize(result);
  }
}
BENCHMARK(parse_relative);

void serialize(benchmark::State& state) {
  const auto address = url::parse("https://quillora.example/app/notes?id=42#top").value();
  for (auto _ : state) {
    auto href = address.href();
    benchmark::DoNotOptimize(href);
  }
}
BENCHMARK(serialize);

}  // namespace

BENCHMARK_MAIN();
