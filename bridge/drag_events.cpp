/*
 * Keeps the state of one drag and turns pointer moves, arriving URIs, a leave and a drop into page
 * events with JSON payloads. Pointer and URIs are reported separately, so the enter event goes out
 * from whichever call first finds both a position and the paths. A drop that comes before the
 * paths is held until uris() brings them. Each method returns its events in sending order.
 */
#include "bridge/drag_events.h"

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "bridge/text.h"
#include "bridge/window_events.h"

namespace quillora::bridge {
namespace {

nlohmann::json position(double x, double y) { return {{"x", x}, {"y", y}}; }

std::string with_paths(const std::vector<std::string>& paths, double x, double y) {
  return to_json_text({{"paths", paths}, {"position", position(x, y)}});
}

}  // namespace

std::vector<std::string> dropped_paths(std::span<const std::string> uris) {
  std::vector<std::string> paths;
  paths.reserve(uris.size());
  for (std::string_view uri : uris) {
    if (uri.starts_with("file://")) uri.remove_prefix(7);
    paths.push_back(percent_decode_lossy(uri));
  }
  return paths;
}

void DragTracker::reset() { *this = DragTracker(); }

std::vector<DragEmission> DragTracker::motion(double x, double y) {
  dropped_ = false;
  active_ = true;
  x_ = x;
  y_ = y;
  if (!entered_) {
    if (!paths_) return {};  // "drag-enter" goes once the paths are known
    entered_ = true;
    return {{window_events::drag_enter, with_paths(*paths_, x, y)}};
  }
  return {{window_events::drag_over, to_json_text({{"position", position(x, y)}})}};
}

std::vector<DragEmission> DragTracker::uris(std::span<const std::string> uris) {
  // URIs that arrive after a leave or a finished drop belong to no current drag and are ignored.
  if (!active_) return {};
  paths_ = dropped_paths(uris);
  std::vector<DragEmission> emissions;
  if (!entered_) {
    entered_ = true;
    emissions.push_back({window_events::drag_enter, with_paths(*paths_, x_, y_)});
  }
  if (drop_pending_) {
    emissions.push_back({window_events::drag_drop, with_paths(*paths_, x_, y_)});
    // reset() clears dropped_ as well, so the flag has to be set after it; the next motion() or
    // leave() clears it again.
    reset();
    dropped_ = true;
  }
  return emissions;
}

std::vector<DragEmission> DragTracker::leave() {
  const bool entered = entered_;
  reset();
  if (!entered) return {};
  return {{window_events::drag_leave, "null"}};
}

std::vector<DragEmission> DragTracker::drop(double x, double y) {
  active_ = true;
  x_ = x;
  y_ = y;
  if (!paths_) {
    drop_pending_ = true;
    return {};
  }
  auto emissions = std::vector<DragEmission>{};
  if (!entered_) emissions.push_back({window_events::drag_enter, with_paths(*paths_, x, y)});
  emissions.push_back({window_events::drag_drop, with_paths(*paths_, x, y)});
  reset();
  dropped_ = true;
  return emissions;
}

}  // namespace quillora::bridge
