// The events the shell sends about its windows ("velto://move", "velto://focus", ...): their
// names, their payloads and who receives them.
//
//   (void)emit_window_event(events, app, "main", window_events::focus, "null");
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "bridge/events.h"
#include "bridge/ports.h"

namespace quillora::bridge {

namespace window_events {
inline constexpr std::string_view move = "velto://move";
inline constexpr std::string_view resize = "velto://resize";
inline constexpr std::string_view close_requested = "velto://close-requested";
inline constexpr std::string_view destroyed = "velto://destroyed";
inline constexpr std::string_view focus = "velto://focus";
inline constexpr std::string_view blur = "velto://blur";
inline constexpr std::string_view theme_changed = "velto://theme-changed";
inline constexpr std::string_view drag_enter = "velto://drag-enter";
inline constexpr std::string_view drag_over = "velto://drag-over";
inline constexpr std::string_view drag_drop = "velto://drag-drop";
inline constexpr std::string_view drag_leave = "velto://drag-leave";
inline constexpr std::string_view window_created = "velto://window-created";
inline constexpr std::string_view webview_created = "velto://webview-created";
}  // namespace window_events

// {"x":..,"y":..}: the frame's top-left corner in logical units times the integer scale factor.
[[nodiscard]] std::string move_payload(std::int32_t x, std::int32_t y, int scale_factor);
// {"width":..,"height":..}: the window's size times the integer scale factor.
[[nodiscard]] std::string resize_payload(std::uint32_t width, std::uint32_t height, int scale_factor);
// {"label":..} of "velto://window-created" and "velto://webview-created".
[[nodiscard]] std::string label_payload(std::string_view label);

enum class WebViewScope { window_rule, label_rule_when_labels_match };

// Sends a window's event to its receivers: the window rule, or (for the drag events) the label
// rule when every web view of that window bears the window's label.
[[nodiscard]] Result<void> emit_window_event(Events& events, const WebViewDirectory& directory,
                                             std::string_view window_label, std::string_view event,
                                             std::string_view payload,
                                             WebViewScope scope = WebViewScope::window_rule);

}  // namespace quillora::bridge
