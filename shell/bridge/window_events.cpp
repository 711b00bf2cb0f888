/*
 * Forwards GTK window signals as bridge events. connect_window_events makes a Connection, ties it
 * to the window and hands it to four signal handlers; configure and state changes share
 * emit_move_and_resize, while focus changes are sent directly with a JSON null. The handlers
 * return FALSE so that GTK goes on handling the event.
 */
#include "shell/bridge/window_events.h"

#include "bridge/window_events.h"

namespace quillora::shell {
namespace {

// Keeps its own copy of the label because it outlives the call that made it; the bridge and the
// directory are only referred to.
struct Connection {
  bridge::Bridge& bridge;
  const bridge::WebViewDirectory& directory;
  std::string label;

  void emit(std::string_view event, std::string_view payload) const {
    (void)bridge::emit_window_event(bridge.events(), directory, label, event, payload);
  }
};

void emit_move_and_resize(GtkWindow* window, const Connection& connection) {
  const int scale = gtk_widget_get_scale_factor(GTK_WIDGET(window));
  int x = 0;
  int y = 0;
  // A window that is not yet realized has no GdkWindow, and its position is then sent as 0, 0.
  if (GdkWindow* gdk = gtk_widget_get_window(GTK_WIDGET(window))) {
    GdkRectangle frame;
    // The frame includes the window manager's decorations, so the position is that of the outer
    // corner, while the size read below leaves those decorations out.
    gdk_window_get_frame_extents(gdk, &frame);
    x = frame.x;
    y = frame.y;
  }
  int width = 0;
  int height = 0;
  gtk_window_get_size(window, &width, &height);
  connection.emit(bridge::window_events::move, bridge::move_payload(x, y, scale));
  // Clamping comes before the cast, since -1 would otherwise turn into 4294967295.
  connection.emit(bridge::window_events::resize,
                  bridge::resize_payload(static_cast<std::uint32_t>(std::max(width, 0)),
                                         static_cast<std::uint32_t>(std::max(height, 0)), scale));
}

gboolean window_configure_event_cb(GtkWidget* widget, GdkEventConfigure*, Connection* connection) {
  emit_move_and_resize(GTK_WINDOW(widget), *connection);
  return FALSE;
}

gboolean window_state_event_cb(GtkWidget* widget, GdkEventWindowState* event, Connection* connection) {
  // The mask holds the bits that changed, so both entering and leaving a state count; other
  // changes, such as focus, send nothing here.
  if (event->changed_mask & (GDK_WINDOW_STATE_ICONIFIED | GDK_WINDOW_STATE_MAXIMIZED)) {
    emit_move_and_resize(GTK_WINDOW(widget), *connection);
  }
  return FALSE;
}

gboolean window_focus_in_event_cb(GtkWidget*, GdkEventFocus*, Connection* connection) {
  connection->emit(bridge::window_events::focus, "null");
  return FALSE;
}

gboolean window_focus_out_event_cb(GtkWidget*, GdkEventFocus*, Connection* connection) {
  connection->emit(bridge::window_events::blur, "null");
  return FALSE;
}

}  // namespace

void connect_window_events(bridge::Bridge& bridge, const bridge::WebViewDirectory& directory, GtkWindow* window,
                           std::string label) {
  auto* connection = new Connection{bridge, directory, std::move(label)};
  // The connection is freed with the window.
  g_object_set_data_full(G_OBJECT(window), "quillora-window-events", connection,
                         [](gpointer data) { delete static_cast<Connection*>(data); });
  g_signal_connect(window, "configure-event", G_CALLBACK(&window_configure_event_cb), connection);
  g_signal_connect(window, "window-state-event", G_CALLBACK(&window_state_event_cb), connection);
  g_signal_connect(window, "focus-in-event", G_CALLBACK(&window_focus_in_event_cb), connection);
  g_signal_connect(window, "focus-out-event", G_CALLBACK(&window_focus_out_event_cb), connection);
}

}  // namespace quillora::shell
