// Files dragged into a web view, as the page hears of them: "velto://drag-enter" with the paths
// and the pointer position, "velto://drag-over" as the pointer moves, "velto://drag-drop" with the
// paths when they are dropped, "velto://drag-leave" when the drag leaves without a drop.
// `DragTracker` turns the toolkit's drag notifications into those events; the toolkit side asks
// for the dragged URIs when `wants_uris()` says so.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace quillora::bridge {

// Dropped URIs as paths: a leading "file://" removed, percent-decoding applied, and bytes that are
// not UTF-8 replaced by U+FFFD.
[[nodiscard]] std::vector<std::string> dropped_paths(std::span<const std::string> uris);

struct DragEmission {
  std::string_view event;
  std::string payload;

  friend bool operator==(const DragEmission&, const DragEmission&) = default;
};

class DragTracker {
 public:
  // The pointer moved over the web view (logical units, the view's own coordinates).
  [[nodiscard]] std::vector<DragEmission> motion(double x, double y);
  // The dragged URIs arrived.
  [[nodiscard]] std::vector<DragEmission> uris(std::span<const std::string> uris);
  // The drag left without a drop.
  [[nodiscard]] std::vector<DragEmission> leave();
  // The files were dropped at (x, y).
  [[nodiscard]] std::vector<DragEmission> drop(double x, double y);

  // Whether the toolkit should fetch the dragged URIs now (once per drag).
  [[nodiscard]] bool wants_uris() const { return active_ && !paths_ && !requested_; }
  void uris_requested() { requested_ = true; }
  // Whether the last event completed a drop (the toolkit then reports success to the source).
  [[nodiscard]] bool dropped() const { return dropped_; }

 private:
  void reset();

  bool active_ = false;
  bool entered_ = false;
  bool requested_ = false;
  bool drop_pending_ = false;
  bool dropped_ = false;
  double x_ = 0;
  double y_ = 0;
  std::optional<std::vector<std::string>> paths_;
};

}  // namespace quillora::bridge
