#include "bridge/window_events.h"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "bridge/text.h"

namespace quillora::bridge {

std::string move_payload(std::int32_t x, std::int32_t y, int scale_factor) {
  const auto scaled = [&](std::int32_t value) {
    return static_cast<std::int32_t>(std::lround(static_cast<double>(value) * scale_factor));
  };
  return fmt::format(R"({{"x":{},"y":{}}})", scaled(x), scaled(y));
}

std::string resize_payload(std::uint32_t width, std::uint32_t height, int scale_factor) {
  const auto scaled = [&](std::uint32_t value) {
    return static_cast<std::uint32_t>(std::lround(static_cast<double>(value) * scale_factor));
  };
  return fmt::format(R"({{"width":{},"height":{}}})", scaled(width), scaled(height));
}

std::string label_payload(std::string_view label) {
  return fmt::format(R"({{"label":{}}})", to_json_text(std::string(label)));
}

Result<void> emit_window_event(Events& events, const WebViewDirectory& directory, std::string_view window_label,
                               std::string_view event, std::string_view payload, WebViewScope scope) {
  bool labels_match = false;
  if (scope == WebViewScope::label_rule_when_labels_match) {
    const auto views = directory.web_views();
    labels_match = std::ranges::all_of(views, [&](const WebViewRef& view) {
      return view->window_label() != window_label || view->label() == window_label;
    });
  }
  const auto filter = labels_match ? EventFilter::label_rule(std::string(window_label))
                                   : EventFilter::window_rule(std::string(window_label));
  return events.emit_filtered(directory, filter, event, payload);
}

}  // namespace quillora::bridge
