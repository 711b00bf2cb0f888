// A window of the shell: a GTK top-level window holding one web view, made from WindowSettings.
#pragma once

#include <memory>
#include <mutex>
#include <string>

#include <gtk/gtk.h>

#include "context/shell_config.h"
#include "shell/gobject_ptr.h"
#include "shell/resource_table.h"
#include "shell/web_view.h"

namespace quillora::shell {

class Application;

class Window final : public std::enable_shared_from_this<Window> {
 public:
  // Made by `create_window`; public for make_shared.
  Window(Application& app, std::string label, gobject_ptr<GtkWidget> widget);
  ~Window();

  [[nodiscard]] std::string label() const;
  // The GTK window (main thread only); null once it has been destroyed.
  [[nodiscard]] GtkWindow* widget() const { return widget_ ? GTK_WINDOW(widget_.get()) : nullptr; }
  [[nodiscard]] const std::shared_ptr<WebView>& web_view() const { return web_view_; }
  [[nodiscard]] ResourceTable& resources() { return resources_; }

  // The menu bar shown above the web view, or null (main thread only).
  [[nodiscard]] GtkWidget* menu_bar() const { return menu_bar_; }
  // Shows `bar` above the web view in place of the one shown before, which is destroyed; null
  // shows none (main thread only).
  void set_menu_bar(GtkWidget* bar);

  // Asks for the window to close (main thread only): sends "velto://close-requested", then
  // destroys the window unless a page listens for that event of this window.
  void handle_close_request();
  // Lets go of the native window; the toolkit destroys it and reports it destroyed.
  void destroy();

 private:
  friend Result<std::shared_ptr<Window>> create_window(Application&, const context::WindowSettings&);
  static gboolean delete_event_cb(GtkWidget*, GdkEvent*, Window* self);
  static void destroy_cb(GtkWidget*, Window* self);
  static void web_view_close_cb(WebKitWebView*, Window* self);

  Application& app_;
  mutable std::mutex label_mutex_;  // guards label_
  std::string label_;
  gobject_ptr<GtkWidget> widget_;
  std::shared_ptr<WebView> web_view_;
  GtkWidget* layout_ = nullptr;    // the vertical box: the menu bar, then the web view
  GtkWidget* menu_bar_ = nullptr;  // owned by layout_
  ResourceTable resources_;
};

// What a second launch asks of a window (in this order, each result ignored).
enum class WindowRequest { unminimize, show, set_focus };

// Posts `request` for the window labelled `label` to the main loop (carried out at once when
// posted on the main thread): unminimize de-iconifies it; show shows it with all its children;
// set focus presents it (time stamp 0, the current time) only if at that moment it is neither
// minimised nor hidden. A window gone by then makes the request a no-op. Fails only when the
// loop has ended.
[[nodiscard]] Result<void> post_window_request(Application& app, std::string label, WindowRequest request);

// The address a window of `settings` loads: an application page is joined to the front-end
// address ("index.html" stands for it unchanged); other addresses are used as they are.
[[nodiscard]] Result<std::string> window_address(const context::WindowSettings& settings,
                                                 const url::URL& front_end_url);

// Creates, shows and starts loading the window of `settings` with its web view, labelled like the
// window: title, size and minimum size in logical pixels, centred when asked, resizable as
// asked, with the context's default window icon. Main thread only.
[[nodiscard]] Result<std::shared_ptr<Window>> create_window(Application& app, const context::WindowSettings& settings);

}  // namespace quillora::shell
