// Lets libFuzzer guide fuzz targets built by g++. g++ instruments with -fsanitize-coverage=trace-pc,
// which current libFuzzer no longer reads; this turns each call into an edge counter of the
// section that libFuzzer reads as extra coverage. The build weakens libFuzzer's own stub.
#include <cstdint>

namespace {
constexpr std::uintptr_t counter_count = 1 << 16;
}

__attribute__((section("__libfuzzer_extra_counters"), used)) static std::uint8_t edge_counters[counter_count];

extern "C" __attribute__((no_sanitize_coverage)) void __sanitizer_cov_trace_pc() {
  static thread_local std::uintptr_t previous = 0;
  const auto pc = reinterpret_cast<std::uintptr_t>(__builtin_return_address(0));
  ++edge_counters[(pc ^ (previous >> 1)) & (counter_count - 1)];
  previous = pc;
}

// g++'s trace-cmp also reports floating-point comparisons, which libFuzzer has no hooks for.
extern "C" __attribute__((no_sanitize_coverage)) void __sanitizer_cov_trace_cmpf(float, float) {}
extern "C" __attribute__((no_sanitize_coverage)) void __sanitizer_cov_trace_cmpd(double, double) {}
