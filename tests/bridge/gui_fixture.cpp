#include "tests/bridge/gui_fixture.h"

#include <glib.h>

#include "shell/bridge/install.h"

namespace quillora::bridge::testing {

namespace {
std::thread::id main_thread_id;

gboolean run_task(gpointer data) {
  (*static_cast<Task*>(data))();
  return G_SOURCE_REMOVE;
}
void delete_task(gpointer data) { delete static_cast<Task*>(data); }
}  // namespace

bool LoopPoster::on_main_thread() { return std::this_thread::get_id() == main_thread_id; }

void LoopPoster::run_on_main(Task task) {
  if (on_main_thread()) return task();
  g_idle_add_full(G_PRIORITY_DEFAULT, &run_task, new Task(std::move(task)), &delete_task);
}

void LoopPoster::spawn(Task task) {
  g_idle_add_full(G_PRIORITY_DEFAULT, &run_task, new Task(std::move(task)), &delete_task);
}

std::vector<WebViewRef> GuiWebView::web_views() const {
  if (absent) return {};
  return {std::const_pointer_cast<GuiWebView>(shared_from_this())};
}

WebViewRef GuiWebView::find_web_view(std::string_view label) const {
  if (absent || label != "main") return nullptr;
  return std::const_pointer_cast<GuiWebView>(shared_from_this());
}

std::string GuiWebView::current_url() const {
  const char* uri = webkit_web_view_get_uri(view_);
  return uri ? uri : "";
}

Result<void> GuiWebView::evaluate_script(std::string script) {
  poster_.run_on_main([view = view_, script = std::move(script)] {
    webkit_web_view_evaluate_javascript(view, script.c_str(), -1, nullptr, nullptr, nullptr, nullptr, nullptr);
  });
  return {};
}

void PageBridgeTest::SetUp() {
  main_thread_id = std::this_thread::get_id();
  tests::WebViewTest::SetUp();
  server.serve("/", "<!doctype html><title>page</title><p>page</p>");
  server.serve("/other", "<!doctype html><title>other</title>");
}

void PageBridgeTest::TearDown() {
  tests::WebViewTest::TearDown();
  server.stop();
}

std::string PageBridgeTest::serve_page() { return server.url("/"); }

void PageBridgeTest::make_bridge(const std::string& front_end) {
  auto built = context::build_application_context(context::AssetTable{});
  ASSERT_TRUE(built) << built.error().message;
  context = std::make_unique<context::ApplicationContext>(std::move(*built));
  context->config.build.front_end_url = *url::parse(front_end);
  bridge = std::make_unique<Bridge>("test-invoke-key-0123", context->config, context->authority, poster);
  port = std::make_shared<GuiWebView>(view_, poster);
  shell::install_page_bridge(*bridge, view_, port);
}

}  // namespace quillora::bridge::testing
