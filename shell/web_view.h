// A web view of the shell: a WebKitGTK web view in a window, as the page bridge sees it.
//
// The WebKit object lives on the main thread; the port's members may be called from any thread
// (the address is kept as text under a lock, scripts are posted to the main loop).
#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <string>

#include <webkit2/webkit2.h>

#include "bridge/ports.h"
#include "shell/gobject_ptr.h"
#include "shell/resource_table.h"

namespace quillora::shell {

class Application;

class WebView final : public bridge::WebViewPort, public std::enable_shared_from_this<WebView> {
 public:
  // Made by `create_web_view`; public for make_shared.
  WebView(Application& app, std::string label, std::string window_label, gobject_ptr<WebKitWebView> view);
  ~WebView() override;

  [[nodiscard]] std::string label() const override { return label_; }
  [[nodiscard]] std::string window_label() const override;
  [[nodiscard]] std::string current_url() const override;
  [[nodiscard]] Result<void> evaluate_script(std::string script) override;
  [[nodiscard]] std::vector<bridge::WebViewRef> web_views() const override;
  [[nodiscard]] bridge::WebViewRef find_web_view(std::string_view label) const override;

  // The WebKit web view (main thread only); null once the web view is gone.
  [[nodiscard]] WebKitWebView* widget() const { return view_.get(); }
  [[nodiscard]] ResourceTable& resources() { return resources_; }
  [[nodiscard]] Application& application() const { return app_; }

  // Loads `address` (main thread only).
  void load(const std::string& address);
  // Called when the toolkit has destroyed the web view's widget; empties the resource table.
  void forget_widget();

 private:
  static void uri_changed_cb(WebKitWebView* view, GParamSpec*, WebView* self);

  Application& app_;
  const std::string label_;
  mutable std::mutex window_label_mutex_;  // guards window_label_
  std::string window_label_;
  mutable std::mutex url_mutex_;  // guards url_
  std::string url_;
  gobject_ptr<WebKitWebView> view_;
  std::atomic<bool> gone_{false};  // set on the main thread when the widget is destroyed
  ResourceTable resources_;
};

// Creates the web view `label` in the window `window_label`: website data in the application's
// local data directory, developer extras off, automation allowed only when
// "VELTO_WEBVIEW_AUTOMATION" is exactly "true" now, every navigation allowed, no new windows, and
// the page bridge installed. Main thread only.
[[nodiscard]] Result<std::shared_ptr<WebView>> create_web_view(Application& app, const std::string& label,
                                                               const std::string& window_label);

// Whether automation sessions are allowed, as the environment says now.
[[nodiscard]] bool automation_allowed();

}  // namespace quillora::shell
