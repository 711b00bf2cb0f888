#include "standards/base/diagnostics.h"

#include <atomic>
#include <memory>
#include <utility>
#include <mutex>

namespace quillora::diagnostics {
namespace {

std::mutex sink_mutex;  // guards `current_sink`
Sink current_sink;
std::atomic<bool> sink_installed{false};

}  // namespace

Sink set_sink(Sink sink) {
  std::lock_guard lock(sink_mutex);
  sink_installed = static_cast<bool>(sink);
  return std::exchange(current_sink, std::move(sink));
}

bool has_sink() { return sink_installed.load(std::memory_order_relaxed); }

void emit(Level level, std::string_view message) {
  Sink sink;
  {
    std::lock_guard lock(sink_mutex);
    sink = current_sink;
  }
  if (sink) sink(level, message);
}

}  // namespace quillora::diagnostics
