/*
 * Keeps one process-wide switch, initially on; relaxed atomic access suffices because no other
 * data is published through it.
 */
#include "standards/url_pattern/quick_routes.h"

#include <atomic>

namespace url_pattern::detail {
namespace {
std::atomic<bool> enabled{true};
}  // namespace

bool quick_routes_enabled() { return enabled.load(std::memory_order_relaxed); }
void set_quick_routes_enabled(bool value) { enabled.store(value, std::memory_order_relaxed); }

}  // namespace url_pattern::detail
