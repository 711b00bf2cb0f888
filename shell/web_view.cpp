#include "shell/web_view.h"

#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "shell/application.h"
#include "shell/bridge/install.h"
#include "shell/compat.h"
#include "shell/directories.h"
#include "shell/main_loop.h"
#include "shell/window.h"
#include "standards/base/diagnostics.h"

namespace quillora::shell {
namespace {

// Every navigation is allowed, to any address; a page's request for a new window is refused,
// so no window is ever opened by a page.
gboolean decide_policy_cb(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type, gpointer) {
  if (type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) webkit_policy_decision_ignore(decision);
  else webkit_policy_decision_use(decision);
  return TRUE;
}

GtkWidget* create_cb(WebKitWebView*, WebKitNavigationAction*, gpointer) { return nullptr; }

// A WebDriver client asks the automation session for a browsing context: the first request of a
// session gets the web view of the window "main"; later requests (for further tabs or windows)
// get none, since the program opens no other window. The session reports the product name and
// version, which a client names as "browserName" and "browserVersion".
WebKitWebView* automation_create_web_view_cb(WebKitAutomationSession* session, Application* app) {
  static GQuark handed_out = g_quark_from_static_string("quillora-main-web-view-handed-out");
  if (g_object_get_qdata(G_OBJECT(session), handed_out)) return nullptr;
  const auto window = app->find_window("main");
  if (!window || !window->web_view()) return nullptr;
  g_object_set_qdata(G_OBJECT(session), handed_out, GINT_TO_POINTER(1));
  return window->web_view()->widget();
}

void automation_started_cb(WebKitWebContext*, WebKitAutomationSession* session, Application* app) {
  WebKitApplicationInfo* info = webkit_application_info_new();
  webkit_application_info_set_name(info, app->context().package.name.c_str());
  const auto& version = app->context().package.version;
  webkit_application_info_set_version(info, static_cast<guint64>(version.major), static_cast<guint64>(version.minor),
                                      static_cast<guint64>(version.patch));
  webkit_automation_session_set_application_info(session, info);
  webkit_application_info_unref(info);
  g_signal_connect(session, "create-web-view", G_CALLBACK(&automation_create_web_view_cb), app);
}

gobject_ptr<WebKitWebContext> make_web_context(Application& app) {
  const auto data = local_data_directory(app.config().application_id);
  const auto cache = cache_directory(app.config().application_id);
  // The website data (cookies among it) is the user's alone.
  if (auto created = create_private_directories(data); !created)
    diagnostics::warn("cannot create the data directory: {}", created.error().message);
  auto manager = adopt(webkit_website_data_manager_new("base-data-directory", data.c_str(), "base-cache-directory",
                                                       cache.c_str(), nullptr));
  auto context = adopt(webkit_web_context_new_with_website_data_manager(manager.get()));
  webkit_cookie_manager_set_persistent_storage(compat::cookie_manager(context.get()), (data / "cookies").c_str(),
                                               WEBKIT_COOKIE_PERSISTENT_STORAGE_SQLITE);
  if (automation_allowed()) {
    webkit_web_context_set_automation_allowed(context.get(), TRUE);
    g_signal_connect(context.get(), "automation-started", G_CALLBACK(&automation_started_cb), &app);
  }
  return context;
}

}  // namespace

bool automation_allowed() {
  const char* value = std::getenv("VELTO_WEBVIEW_AUTOMATION");
  return value && std::strcmp(value, "true") == 0;
}

WebKitWebContext* Application::web_context() {
  if (!web_context_) web_context_ = make_web_context(*this);
  return web_context_.get();
}

WebView::WebView(Application& app, std::string label, std::string window_label, gobject_ptr<WebKitWebView> view)
    : app_(app), label_(std::move(label)), window_label_(std::move(window_label)), view_(std::move(view)) {
  g_signal_connect(view_.get(), "notify::uri", G_CALLBACK(&WebView::uri_changed_cb), this);
}

WebView::~WebView() {
  if (view_) g_signal_handlers_disconnect_by_data(view_.get(), this);
}

std::string WebView::window_label() const {
  std::lock_guard lock(window_label_mutex_);
  return window_label_;
}

std::string WebView::current_url() const {
  std::lock_guard lock(url_mutex_);
  return url_;
}

void WebView::uri_changed_cb(WebKitWebView* view, GParamSpec*, WebView* self) {
  const char* uri = webkit_web_view_get_uri(view);
  std::lock_guard lock(self->url_mutex_);
  self->url_ = uri ? uri : "";
}

Result<void> WebView::evaluate_script(std::string script) {
  if (gone_) return fail("the web view {} is gone", label_);
  std::weak_ptr<WebView> target = weak_from_this();
  return MainLoop::get().post([target, script = std::move(script)] {
    if (auto view = target.lock(); view && view->view_) compat::evaluate_javascript(view->view_.get(), script);
  });
}

std::vector<bridge::WebViewRef> WebView::web_views() const { return app_.web_views(); }

bridge::WebViewRef WebView::find_web_view(std::string_view label) const { return app_.find_web_view(label); }

void WebView::load(const std::string& address) {
  if (view_) webkit_web_view_load_uri(view_.get(), address.c_str());
}

void WebView::forget_widget() {
  gone_ = true;
  // What the page kept goes with it; a menu's handler channel names this web view, so keeping
  // its menus would keep the web view itself.
  resources_.clear();
  if (!view_) return;
  g_signal_handlers_disconnect_by_data(view_.get(), this);
  view_.reset();
}

Result<std::shared_ptr<WebView>> create_web_view(Application& app, const std::string& label,
                                                 const std::string& window_label) {
  WebKitSettings* settings = webkit_settings_new();
  g_object_set(settings, "enable-javascript", TRUE, "enable-webgl", TRUE, "enable-webaudio", TRUE, "enable-page-cache",
               TRUE, "enable-developer-extras", FALSE, nullptr);
  auto* widget = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", app.web_context(), "settings",
                                              settings, "is-controlled-by-automation", automation_allowed(), nullptr));
  g_object_unref(settings);
  auto view = std::make_shared<WebView>(app, label, window_label, gobject_ptr<WebKitWebView>::retain(widget));
  g_signal_connect(widget, "decide-policy", G_CALLBACK(&decide_policy_cb), nullptr);
  g_signal_connect(widget, "create", G_CALLBACK(&create_cb), nullptr);
  // The bridge's scripts for this web view come from the plug-ins present now.
  app.bridge().set_group_scripts(app.group_scripts());
  install_page_bridge(app.bridge(), widget, view);
  return view;
}

}  // namespace quillora::shell
