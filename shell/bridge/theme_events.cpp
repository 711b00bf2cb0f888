/*
 * Turns the desktop portal's colour-scheme signal into a window event. The constructor starts an
 * asynchronous bus request, bus_cb stores the connection and subscribes, and setting_changed_cb
 * filters each signal before it sends the theme. Both callbacks get the watch as a raw pointer, so
 * the destructor has to stop them before the members go.
 */
#include "shell/bridge/theme_events.h"

#include <fmt/format.h>

#include "bridge/window_events.h"

namespace quillora::shell {

std::string_view theme_for_color_scheme(std::uint32_t value) { return value == 1 ? "dark" : "light"; }

ColorSchemeWatch::ColorSchemeWatch(bridge::Bridge& bridge, const bridge::WebViewDirectory& directory,
                                   std::function<std::vector<std::string>()> window_labels)
    : bridge_(bridge), directory_(directory), window_labels_(std::move(window_labels)),
      cancellable_(g_cancellable_new()) {
  // The bus is reached in the background, so start-up never waits for it.
  g_bus_get(G_BUS_TYPE_SESSION, cancellable_, &ColorSchemeWatch::bus_cb, this);
}

ColorSchemeWatch::~ColorSchemeWatch() {
  // A pending g_bus_get then finishes with an error, and bus_cb returns before it touches the
  // destroyed watch.
  g_cancellable_cancel(cancellable_);
  g_object_unref(cancellable_);
  // Unsubscribing needs the connection, so it comes before the reference is dropped.
  if (subscription_) g_dbus_connection_signal_unsubscribe(connection_, subscription_);
  if (connection_) g_object_unref(connection_);
}

bool ColorSchemeWatch::listening() const { return subscription_ != 0; }

void ColorSchemeWatch::bus_cb(GObject*, GAsyncResult* result, gpointer data) {
  GDBusConnection* connection = g_bus_get_finish(result, nullptr);
  if (!connection) return;  // no session bus, or the watch is gone (cancelled): nothing to watch
  auto* self = static_cast<ColorSchemeWatch*>(data);
  self->connection_ = connection;
  // The namespace flag also lets through names below "org.freedesktop.appearance", which is why
  // the handler compares the whole name again.
  self->subscription_ = g_dbus_connection_signal_subscribe(
      connection, "org.freedesktop.portal.Desktop", "org.freedesktop.portal.Settings", "SettingChanged",
      "/org/freedesktop/portal/desktop", "org.freedesktop.appearance", G_DBUS_SIGNAL_FLAGS_MATCH_ARG0_NAMESPACE,
      &ColorSchemeWatch::setting_changed_cb, self, nullptr);
}

void ColorSchemeWatch::setting_changed_cb(GDBusConnection*, const char*, const char*, const char*, const char*,
                                          GVariant* parameters, gpointer data) {
  auto* self = static_cast<ColorSchemeWatch*>(data);
  if (!g_variant_is_of_type(parameters, G_VARIANT_TYPE("(ssv)"))) return;
  const char* name_space = nullptr;
  const char* key = nullptr;
  GVariant* value = nullptr;
  // The "&s" strings point into `parameters` and are not freed; "v" gives a new reference, dropped
  // below whether or not the signal is relevant.
  g_variant_get(parameters, "(&s&sv)", &name_space, &key, &value);
  const bool relevant = g_strcmp0(name_space, "org.freedesktop.appearance") == 0 && g_strcmp0(key, "color-scheme") == 0 &&
                        g_variant_is_of_type(value, G_VARIANT_TYPE_UINT32);
  const std::uint32_t scheme = relevant ? g_variant_get_uint32(value) : 0;
  g_variant_unref(value);
  if (!relevant) return;
  // The payload is JSON text, so a value of 1 gives "dark" with its quotes included.
  const auto payload = fmt::format("\"{}\"", theme_for_color_scheme(scheme));
  for (const auto& label : self->window_labels_()) {
    (void)bridge::emit_window_event(self->bridge_.events(), self->directory_, label, bridge::window_events::theme_changed,
                                    payload);
  }
}

}  // namespace quillora::shell
