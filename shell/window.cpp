/*
 * Creates toolkit windows that each hold a web view of the same label, and takes them down along
 * one path. The toolkit's close request is posted to the main loop, where a listening page can
 * keep the window open; otherwise `destroy()` destroys the widget, and the "destroy" signal
 * releases the web view, clears the widget pointers and then tells the application. The web view's
 * own close signal joins that path at `destroy()`. Handlers hold a plain pointer to the window, so
 * they must be disconnected before it is freed.
 */
#include "shell/window.h"

#include <gdk-pixbuf/gdk-pixbuf.h>

#include "shell/application.h"
#include "shell/bridge/drag_events.h"
#include "shell/bridge/window_events.h"
#include "shell/main_loop.h"
#include "standards/base/diagnostics.h"

namespace quillora::shell {
namespace {

// A pixbuf over the icon's pixels, which stay where they are (compiled in, or owned by the
// context that outlives every window).
gobject_ptr<GdkPixbuf> icon_pixbuf(const context::Image& image) {
  const auto pixels = image.rgba();
  // The pixbuf reads the memory unchecked, so the size must match exactly: 32 by 32 needs 4096
  // bytes. Otherwise the result is empty and the window gets no icon.
  if (image.width == 0 || image.height == 0 || pixels.size() != std::size_t{image.width} * image.height * 4)
    return {};
  GBytes* bytes = g_bytes_new_static(pixels.data(), pixels.size());
  auto pixbuf = adopt(gdk_pixbuf_new_from_bytes(bytes, GDK_COLORSPACE_RGB, TRUE, 8, static_cast<int>(image.width),
                                                static_cast<int>(image.height), static_cast<int>(image.width * 4)));
  // The pixbuf keeps its own reference to the bytes.
  g_bytes_unref(bytes);
  return pixbuf;
}

int logical_pixels(double value) { return static_cast<int>(value); }

}  // namespace

Window::Window(Application& app, std::string label, gobject_ptr<GtkWidget> widget)
    : app_(app), label_(std::move(label)), widget_(std::move(widget)) {}

// Has work left only when `destroy_cb` never ran, as when `create_window` gives up half way. The
// handlers go before the widget is destroyed: `destroy_cb` would call `shared_from_this` on an
// object already being destructed, which throws.
Window::~Window() {
  if (web_view_ && web_view_->widget()) g_signal_handlers_disconnect_by_data(web_view_->widget(), this);
  if (widget_) {
    g_signal_handlers_disconnect_by_data(widget_.get(), this);
    gtk_widget_destroy(widget_.get());
  }
}

std::string Window::label() const {
  std::lock_guard lock(label_mutex_);
  return label_;
}

Result<std::string> window_address(const context::WindowSettings& settings, const url::URL& front_end_url) {
  return std::visit(
      [&](const auto& address) -> Result<std::string> {
        using Address = std::decay_t<decltype(address)>;
        if constexpr (std::is_same_v<Address, context::AppPage>) {
          // "index.html" stands for the front-end address itself; another path is resolved against
          // that address as its base.
          if (address.path == "index.html") return front_end_url.href();
          auto joined = url::parse(address.path, &front_end_url);
          if (!joined) return fail("invalid window url `{}`: {}", address.path, joined.error().message);
          return joined->href();
        } else {
          return address.address.href();
        }
      },
      settings.url);
}

Result<std::shared_ptr<Window>> create_window(Application& app, const context::WindowSettings& settings) {
  // Resolved before any widget exists, so a bad address leaves nothing to undo.
  auto address = window_address(settings, app.config().build.front_end_url);
  if (!address) return std::unexpected(address.error());

  // The toolkit owns a top-level window itself, so a reference is added here, not taken over.
  auto widget = gobject_ptr<GtkWidget>::retain(gtk_window_new(GTK_WINDOW_TOPLEVEL));
  GtkWindow* gtk_window = GTK_WINDOW(widget.get());
  gtk_window_set_title(gtk_window, settings.title.c_str());
  gtk_window_set_default_size(gtk_window, logical_pixels(settings.width), logical_pixels(settings.height));
  gtk_window_set_resizable(gtk_window, settings.resizable);
  if (settings.min_width || settings.min_height || settings.max_width || settings.max_height) {
    GdkGeometry geometry{};
    int hints = 0;
    // One given limit sets the hint for both directions, so the missing one gets a value that does
    // not bind: a minimum width of 400 alone gives 400 by 0, a maximum width of 1200 alone gives
    // 1200 by 32767.
    if (settings.min_width || settings.min_height) {
      geometry.min_width = logical_pixels(settings.min_width.value_or(0));
      geometry.min_height = logical_pixels(settings.min_height.value_or(0));
      hints |= GDK_HINT_MIN_SIZE;
    }
    if (settings.max_width || settings.max_height) {
      geometry.max_width = settings.max_width ? logical_pixels(*settings.max_width) : G_MAXINT16;
      geometry.max_height = settings.max_height ? logical_pixels(*settings.max_height) : G_MAXINT16;
      hints |= GDK_HINT_MAX_SIZE;
    }
    gtk_window_set_geometry_hints(gtk_window, nullptr, &geometry, static_cast<GdkWindowHints>(hints));
  }
  if (settings.center) gtk_window_set_position(gtk_window, GTK_WIN_POS_CENTER);
  if (const auto& icon = app.context().default_window_icon)
    if (auto pixbuf = icon_pixbuf(*icon)) gtk_window_set_icon(gtk_window, pixbuf.get());

  auto window = std::make_shared<Window>(app, settings.label, widget);
  auto web_view = create_web_view(app, settings.label, settings.label);
  // Returning here drops the last owner of the window, and its destructor destroys the toolkit
  // window.
  if (!web_view) return std::unexpected(web_view.error());
  window->web_view_ = *web_view;
  window->layout_ = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
  // Expands and fills, so the page takes the height that a menu bar packed at the start leaves
  // over.
  gtk_box_pack_end(GTK_BOX(window->layout_), GTK_WIDGET((*web_view)->widget()), TRUE, TRUE, 0);
  gtk_container_add(GTK_CONTAINER(gtk_window), window->layout_);

  g_signal_connect(gtk_window, "delete-event", G_CALLBACK(&Window::delete_event_cb), window.get());
  g_signal_connect((*web_view)->widget(), "close", G_CALLBACK(&Window::web_view_close_cb), window.get());
  g_signal_connect(gtk_window, "destroy", G_CALLBACK(&Window::destroy_cb), window.get());
  // The page hears of moves, resizes, focus and, when dropping is on, of files dragged in.
  connect_window_events(app.bridge(), app, gtk_window, settings.label);
  if (settings.drag_drop_enabled) connect_drag_events(app.bridge(), app, (*web_view)->widget(), settings.label);
  app.add_window(window);
  // Pages already open hear of the new window and web view before its own page starts loading.
  const auto created = bridge::label_payload(settings.label);
  (void)app.bridge().events().emit_event(app, bridge::window_events::window_created, created);
  (void)app.bridge().events().emit_event(app, bridge::window_events::webview_created, created);
  (*web_view)->load(*address);
  // A window that is not visible still loads its page; `WindowRequest::show` can reveal it later.
  if (settings.visible) gtk_widget_show_all(widget.get());
  return window;
}

gboolean Window::delete_event_cb(GtkWidget*, GdkEvent*, Window* self) {
  // The close request goes through the loop, so the toolkit never destroys the window itself.
  std::weak_ptr<Window> window = self->weak_from_this();
  // A weak pointer, since the window may be gone by the time the posted work runs.
  if (auto posted = MainLoop::get().post([window] {
        if (auto open = window.lock()) open->handle_close_request();
      });
      !posted)
    diagnostics::warn("Failed to send window close event to event channel: {}", posted.error().message);
  // TRUE stops the toolkit's default handler, which would destroy the window. It is given even
  // when the post failed, and the window then stays open.
  return TRUE;
}

// Success means only that the request was queued. The label is looked up when the request runs,
// and a window gone by then is passed over silently. `app` is held by reference and must outlive
// the queued work.
Result<void> post_window_request(Application& app, std::string label, WindowRequest request) {
  return MainLoop::get().post([&app, label = std::move(label), request] {
    const auto window = app.find_window(label);
    GtkWindow* widget = window ? window->widget() : nullptr;
    if (!widget) return;
    switch (request) {
      case WindowRequest::unminimize: gtk_window_deiconify(widget); break;
      case WindowRequest::show: gtk_widget_show_all(GTK_WIDGET(widget)); break;
      case WindowRequest::set_focus: {
        // The state as the toolkit reports it now, not as the requests before may leave it.
        GdkWindow* native = gtk_widget_get_window(GTK_WIDGET(widget));
        // A widget not yet realised has no native window and counts as not minimised; the
        // visibility test below then decides.
        const bool minimised = native && (gdk_window_get_state(native) & GDK_WINDOW_STATE_ICONIFIED);
        // Presenting would itself show a hidden window or restore a minimised one, so focus is
        // given only to a window already on view.
        if (!minimised && gtk_widget_get_visible(GTK_WIDGET(widget))) gtk_window_present_with_time(widget, GDK_CURRENT_TIME);
        break;
      }
    }
  });
}

// The web view itself asks to be closed (its automation session ended): the window goes with it,
// whoever listens for close requests.
void Window::web_view_close_cb(WebKitWebView*, Window* self) { self->destroy(); }

void Window::handle_close_request() {
  // A page that listens for this window's close request keeps it open; listeners of every
  // window or of every label hear of it but do not.
  auto& events = app_.bridge().events();
  const auto name = label();
  // Decided before the event goes out, so nothing a listener does in answer changes the outcome.
  const bool keep = events.has_page_listener(bridge::window_events::close_requested, name);
  (void)bridge::emit_window_event(events, app_, name, bridge::window_events::close_requested, "null");
  if (!keep) destroy();
}

void Window::set_menu_bar(GtkWidget* bar) {
  // Without the second test, setting the same bar again would destroy it and then pack the
  // destroyed widget. A null `bar` just removes the present one.
  if (!layout_ || bar == menu_bar_) return;
  if (menu_bar_) gtk_widget_destroy(menu_bar_);
  menu_bar_ = bar;
  if (!bar) return;
  gtk_box_pack_start(GTK_BOX(layout_), bar, FALSE, FALSE, 0);
  gtk_widget_show_all(bar);
}

// The "destroy" signal is emitted during this call, so `destroy_cb` has run when it returns, and a
// second call finds `widget_` empty and does nothing. Callers that use the window afterwards must
// hold a shared pointer to it.
void Window::destroy() {
  if (widget_) gtk_widget_destroy(widget_.get());
}

void Window::destroy_cb(GtkWidget*, Window* self) {
  auto keep = self->shared_from_this();  // the application forgets the window below
  if (self->web_view_) {
    // Must come before `forget_widget`, after which `widget()` is null and the handlers could no
    // longer be reached.
    g_signal_handlers_disconnect_by_data(self->web_view_->widget(), self);
    self->web_view_->forget_widget();
  }
  g_signal_handlers_disconnect_by_data(self->widget_.get(), self);
  self->widget_.reset();
  self->layout_ = self->menu_bar_ = nullptr;  // destroyed with the window
  // Told last, when this window no longer holds toolkit pointers, so `widget_` is already empty
  // for whatever the application does next.
  self->app_.window_destroyed(*self);
}

}  // namespace quillora::shell
