#include "shell/groups/window_queries.h"

#include <cctype>
#include <cmath>
#include <cstring>

namespace quillora::shell::window_queries {
namespace {

Value position(int x, int y) { return Value{{"x", x}, {"y", y}}; }
Value size(int width, int height) {
  return Value{{"width", static_cast<unsigned>(std::max(width, 0))}, {"height", static_cast<unsigned>(std::max(height, 0))}};
}

int scale_of(GtkWindow* window) { return gtk_widget_get_scale_factor(GTK_WIDGET(window)); }

// The native window once the toolkit has made it (shown at least once), else null.
GdkWindow* native(GtkWindow* window) { return gtk_widget_get_window(GTK_WIDGET(window)); }

Value monitor_value(GdkMonitor* monitor) {
  if (!monitor) return nullptr;
  const int scale = gdk_monitor_get_scale_factor(monitor);
  GdkRectangle geometry;
  gdk_monitor_get_geometry(monitor, &geometry);
  GdkRectangle work;
  gdk_monitor_get_workarea(monitor, &work);
  const char* model = gdk_monitor_get_model(monitor);
  return Value{
      {"name", model ? Value(model) : Value(nullptr)},
      {"size", size(geometry.width * scale, geometry.height * scale)},
      {"position", position(geometry.x * scale, geometry.y * scale)},
      {"workArea",
       Value{{"position", position(work.x * scale, work.y * scale)}, {"size", size(work.width * scale, work.height * scale)}}},
      {"scaleFactor", static_cast<double>(scale)},
  };
}

GdkDevice* pointer() {
  GdkSeat* seat = gdk_display_get_default_seat(gdk_display_get_default());
  return seat ? gdk_seat_get_pointer(seat) : nullptr;
}

}  // namespace

double scale_factor(GtkWindow* window) { return scale_of(window); }

Value inner_position(GtkWindow* window) {
  int x = 0;
  int y = 0;
  if (GdkWindow* gdk = native(window)) gdk_window_get_origin(gdk, &x, &y);
  else gtk_window_get_position(window, &x, &y);
  return position(x * scale_of(window), y * scale_of(window));
}

Value outer_position(GtkWindow* window) {
  GdkWindow* gdk = native(window);
  if (!gdk) return inner_position(window);
  GdkRectangle frame;
  gdk_window_get_frame_extents(gdk, &frame);
  return position(frame.x * scale_of(window), frame.y * scale_of(window));
}

Value inner_size(GtkWindow* window) {
  int width = 0;
  int height = 0;
  if (GdkWindow* gdk = native(window)) {
    width = gdk_window_get_width(gdk);
    height = gdk_window_get_height(gdk);
  } else {
    gtk_window_get_size(window, &width, &height);
  }
  return size(width * scale_of(window), height * scale_of(window));
}

Value outer_size(GtkWindow* window) {
  GdkWindow* gdk = native(window);
  if (!gdk) return inner_size(window);
  GdkRectangle frame;
  gdk_window_get_frame_extents(gdk, &frame);
  return size(frame.width * scale_of(window), frame.height * scale_of(window));
}

bool state(GtkWindow* window, State state) {
  GdkWindow* gdk = native(window);
  const auto flags = gdk ? gdk_window_get_state(gdk) : GdkWindowState{};
  switch (state) {
    case State::fullscreen: return flags & GDK_WINDOW_STATE_FULLSCREEN;
    case State::minimized: return flags & GDK_WINDOW_STATE_ICONIFIED;
    case State::maximized: return flags & GDK_WINDOW_STATE_MAXIMIZED;
    case State::focused: return gtk_window_is_active(window);
    case State::decorated: return gtk_window_get_decorated(window);
    // A window the user may resize may also be maximised; every normal window may be minimised.
    case State::resizable:
    case State::maximizable: return gtk_window_get_resizable(window);
    case State::minimizable: return gtk_window_get_type_hint(window) == GDK_WINDOW_TYPE_HINT_NORMAL;
    case State::closable: return gtk_window_get_deletable(window);
    case State::visible: return gtk_widget_get_visible(GTK_WIDGET(window));
    case State::enabled: return gtk_widget_get_sensitive(GTK_WIDGET(window));
    case State::always_on_top: return flags & GDK_WINDOW_STATE_ABOVE;
  }
  return false;
}

Value current_monitor(GtkWindow* window) {
  GdkWindow* gdk = native(window);
  if (!gdk) return nullptr;
  return monitor_value(gdk_display_get_monitor_at_window(gdk_display_get_default(), gdk));
}

Value primary_monitor() { return monitor_value(gdk_display_get_primary_monitor(gdk_display_get_default())); }

Value monitor_from_point(double x, double y) {
  GdkDisplay* display = gdk_display_get_default();
  for (int i = 0, count = gdk_display_get_n_monitors(display); i < count; ++i) {
    GdkMonitor* monitor = gdk_display_get_monitor(display, i);
    const int scale = gdk_monitor_get_scale_factor(monitor);
    GdkRectangle geometry;
    gdk_monitor_get_geometry(monitor, &geometry);
    if (x >= geometry.x * scale && x < (geometry.x + geometry.width) * scale && y >= geometry.y * scale &&
        y < (geometry.y + geometry.height) * scale)
      return monitor_value(monitor);
  }
  return nullptr;
}

Value available_monitors() {
  GdkDisplay* display = gdk_display_get_default();
  Value monitors = Value::array();
  for (int i = 0, count = gdk_display_get_n_monitors(display); i < count; ++i)
    monitors.push_back(monitor_value(gdk_display_get_monitor(display, i)));
  return monitors;
}

Result<Value> cursor_position() {
  GdkDevice* device = pointer();
  if (!device) return fail("runtime error: {}", "the display has no pointer");
  double x = 0;
  double y = 0;
  gdk_device_get_position_double(device, nullptr, &x, &y);
  GdkMonitor* monitor = gdk_display_get_monitor_at_point(gdk_display_get_default(), static_cast<int>(std::floor(x)),
                                                          static_cast<int>(std::floor(y)));
  const double scale = monitor ? gdk_monitor_get_scale_factor(monitor) : 1.0;
  return Value{{"x", x * scale}, {"y", y * scale}};
}

std::string_view theme(GtkWindow* window) {
  GtkSettings* settings = gtk_widget_get_settings(GTK_WIDGET(window));
  gboolean prefer_dark = FALSE;
  char* name = nullptr;
  g_object_get(settings, "gtk-application-prefer-dark-theme", &prefer_dark, "gtk-theme-name", &name, nullptr);
  // A theme's dark variant is named "<theme>-dark" or "<theme>:dark".
  std::string lowered = name ? name : "";
  g_free(name);
  for (auto& c : lowered) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  const bool dark = prefer_dark || lowered.ends_with("-dark") || lowered.ends_with(":dark");
  return dark ? "dark" : "light";
}

void toggle_maximize(GtkWindow* window) {
  if (state(window, State::maximized)) gtk_window_unmaximize(window);
  else gtk_window_maximize(window);
}

Result<void> start_dragging(GtkWindow* window) {
  GdkDevice* device = pointer();
  GdkWindow* gdk = native(window);
  if (!device || !gdk) return fail("runtime error: {}", !device ? "the display has no pointer" : "the window is not shown");
  int x = 0;
  int y = 0;
  gdk_device_get_position(device, nullptr, &x, &y);
  GdkModifierType mask{};
  gdk_device_get_state(device, gdk, nullptr, &mask);
  // The press is over (a quick tap): a move now would have no button to end it and would follow
  // the pointer until the next click.
  if (!(mask & (GDK_BUTTON1_MASK | GDK_BUTTON2_MASK | GDK_BUTTON3_MASK))) return {};
  int button = 1;
  if (mask & GDK_BUTTON2_MASK) button = 2;
  if (mask & GDK_BUTTON3_MASK) button = 3;
  if (mask & GDK_BUTTON1_MASK) button = 1;
  gtk_window_begin_move_drag(window, button, x, y, GDK_CURRENT_TIME);
  return {};
}

Value widget_position(GtkWidget* widget) {
  GtkWidget* toplevel = gtk_widget_get_toplevel(widget);
  int x = 0;
  int y = 0;
  if (toplevel && toplevel != widget) gtk_widget_translate_coordinates(widget, toplevel, 0, 0, &x, &y);
  const int scale = gtk_widget_get_scale_factor(widget);
  return position(x * scale, y * scale);
}

Value widget_size(GtkWidget* widget) {
  const int scale = gtk_widget_get_scale_factor(widget);
  return size(gtk_widget_get_allocated_width(widget) * scale, gtk_widget_get_allocated_height(widget) * scale);
}

}  // namespace quillora::shell::window_queries
