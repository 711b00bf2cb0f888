// "velto://theme-changed" ("light" or "dark") to every window when the desktop's colour scheme
// changes, as the desktop portal's settings report it on the session bus.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include <gio/gio.h>

#include "bridge/bridge.h"
#include "bridge/ports.h"

namespace quillora::shell {

// The theme a portal "color-scheme" value stands for: 1 prefers dark; anything else is light.
[[nodiscard]] std::string_view theme_for_color_scheme(std::uint32_t value);

// Listens, while it lives, for colour-scheme changes and sends each window (labels given by
// `window_labels`, read when a change arrives) its "velto://theme-changed". The session bus is
// reached in the background; signals are handled on the main context of the thread that made it.
// Without a session bus it listens to nothing.
class ColorSchemeWatch {
 public:
  ColorSchemeWatch(bridge::Bridge& bridge, const bridge::WebViewDirectory& directory,
                   std::function<std::vector<std::string>()> window_labels);
  ~ColorSchemeWatch();
  ColorSchemeWatch(const ColorSchemeWatch&) = delete;
  ColorSchemeWatch& operator=(const ColorSchemeWatch&) = delete;

  // Whether the watch has reached the bus and listens.
  [[nodiscard]] bool listening() const;

 private:
  static void bus_cb(GObject*, GAsyncResult* result, gpointer self);
  static void setting_changed_cb(GDBusConnection*, const char*, const char*, const char*, const char*, GVariant* parameters,
                                 gpointer self);

  bridge::Bridge& bridge_;
  const bridge::WebViewDirectory& directory_;
  std::function<std::vector<std::string>()> window_labels_;
  GCancellable* cancellable_;
  GDBusConnection* connection_ = nullptr;
  guint subscription_ = 0;
};

}  // namespace quillora::shell
