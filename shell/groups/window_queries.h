// What the window group reads from and asks of a GTK window, in physical pixels (the toolkit's
// logical pixels times the scale factor GDK gives). Main thread only.
#pragma once

#include <gtk/gtk.h>

#include "shell/groups/group_support.h"

namespace quillora::shell::window_queries {

[[nodiscard]] double scale_factor(GtkWindow* window);
// {"x", "y"} of the client area, and of the window with its frame.
[[nodiscard]] Value inner_position(GtkWindow* window);
[[nodiscard]] Value outer_position(GtkWindow* window);
// {"width", "height"} of the client area, and of the window with its frame.
[[nodiscard]] Value inner_size(GtkWindow* window);
[[nodiscard]] Value outer_size(GtkWindow* window);

enum class State {
  fullscreen,
  minimized,
  maximized,
  focused,
  decorated,
  resizable,
  maximizable,
  minimizable,
  closable,
  visible,
  enabled,
  always_on_top,
};
[[nodiscard]] bool state(GtkWindow* window, State state);

// Monitors: {"name", "size", "position", "workArea", "scaleFactor"}, or null.
[[nodiscard]] Value current_monitor(GtkWindow* window);
[[nodiscard]] Value primary_monitor();
[[nodiscard]] Value monitor_from_point(double x, double y);
[[nodiscard]] Value available_monitors();

// The pointer on the desktop, {"x", "y"} as floating-point numbers.
[[nodiscard]] Result<Value> cursor_position();
// "light" or "dark", as the toolkit's settings prefer.
[[nodiscard]] std::string_view theme(GtkWindow* window);

void toggle_maximize(GtkWindow* window);
// The window starts moving with the pointer for as long as the button held now stays down; with
// no button held nothing happens.
[[nodiscard]] Result<void> start_dragging(GtkWindow* window);

// The size of a child widget and its position within its window.
[[nodiscard]] Value widget_position(GtkWidget* widget);
[[nodiscard]] Value widget_size(GtkWidget* widget);

}  // namespace quillora::shell::window_queries
