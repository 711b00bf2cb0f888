// A real web view with the page bridge installed, for gui tests: a port over the WebKitGTK web
// view, a poster over the GLib main loop, a bridge over a test context whose front end is a
// loopback server, and a page served by that server.
#pragma once

#include <memory>
#include <string>
#include <thread>

#include "bridge/bridge.h"
#include "context/application_context.h"
#include "tests/support/http_server.h"
#include "tests/support/web_view_fixture.h"

namespace quillora::bridge::testing {

// Posts to the default main context; "async" work runs there too, after the current call.
class LoopPoster final : public Poster {
 public:
  void run_on_main(Task task) override;
  void spawn(Task task) override;
  static bool on_main_thread();
};

class GuiWebView final : public WebViewPort, public std::enable_shared_from_this<GuiWebView> {
 public:
  GuiWebView(WebKitWebView* view, Poster& poster) : view_(view), poster_(poster) {}

  [[nodiscard]] std::vector<WebViewRef> web_views() const override;
  [[nodiscard]] WebViewRef find_web_view(std::string_view label) const override;
  [[nodiscard]] std::string label() const override { return "main"; }
  [[nodiscard]] std::string window_label() const override { return "main"; }
  [[nodiscard]] std::string current_url() const override;
  [[nodiscard]] Result<void> evaluate_script(std::string script) override;

  // While "absent", the application no longer lists the web view.
  bool absent = false;

 private:
  WebKitWebView* view_;
  Poster& poster_;
};

class PageBridgeTest : public tests::WebViewTest {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Serves the blank page at `origin_port` (0: any free port) and gives its address.
  std::string serve_page();
  // A context whose front end is `front_end`, with the grants of the real one and `extra`.
  void make_bridge(const std::string& front_end);

  tests::HttpServer server;
  std::unique_ptr<context::ApplicationContext> context;
  LoopPoster poster;
  std::unique_ptr<Bridge> bridge;
  std::shared_ptr<GuiWebView> port;
};

}  // namespace quillora::bridge::testing
