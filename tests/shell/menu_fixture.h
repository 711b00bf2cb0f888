// The running application's window "main" with the built-in groups, for tests of the menu group
// driven from its page: `call` invokes "plugin:menu|<command>" as a page does and gives
// {"ok": result} or {"err": error}; the page keeps every message of its handler channel.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "context/application_context.h"
#include "shell/application.h"
#include "shell/groups/builtin_groups.h"
#include "shell/groups/image_resource.h"
#include "shell/groups/menu_objects.h"
#include "shell/main_loop.h"
#include "shell/web_view.h"
#include "shell/window.h"
#include "standards/glob/glob.h"
#include "tests/support/http_server.h"
#include "tests/support/web_view_fixture.h"

namespace menu_tests {

using namespace quillora;
using namespace std::chrono_literals;
using nlohmann::json;

inline constexpr const char* page_helpers = R"(
  const i = window.__VELTO_INTERNALS__;
  window.heard = [];
  window.channel = () => '__CHANNEL__:' + i.transformCallback((m) => window.heard.push(m));
  window.call = async (command, args) => {
    try { return {ok: await i.invoke('plugin:menu|' + command, args)}; } catch (e) { return {err: e}; }
  };
  return true;
)";

class MenuTest : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    data_home_ = new std::filesystem::path(std::filesystem::temp_directory_path() /
                                           ("quillora-menu-gui-" + std::to_string(getpid())));
    setenv("XDG_DATA_HOME", data_home_->c_str(), 1);
    setenv("XDG_CACHE_HOME", (*data_home_ / "cache").c_str(), 1);
    unsetenv("VELTO_WEBVIEW_AUTOMATION");
  }
  static void TearDownTestSuite() {
    std::error_code ignored;
    std::filesystem::remove_all(*data_home_, ignored);
  }

  void SetUp() override {
    tests::ensure_gtk();
    shell::MainLoop::get().bind_to_current_thread();
    shell::MainLoop::get().reopen();
    server_.serve("/", "<title>front end</title><input id=field value='some text'>");
    ASSERT_TRUE(server_.start());
    auto context = context::build_application_context(context::AssetTable{});
    ASSERT_TRUE(context) << context.error().message;
    context->config.build.front_end_url = *url::parse(server_.url("/"));
    // A second window of some tests calls the menu group as the window "main" does.
    for (auto& [key, grants] : context->authority.allowed_commands)
      if (key.starts_with("plugin:menu|"))
        for (auto& grant : grants) grant.window_globs.push_back(*glob::Pattern::compile("second"));
    app_.emplace(std::make_unique<context::ApplicationContext>(std::move(*context)), "test-invoke-key-000000",
                 shell::StartEnvironment{});
    for (auto& group : shell::builtin_groups(*app_)) ASSERT_TRUE(app_->add_plugin(std::move(group)));
    window_ = open_window("main");
    ASSERT_TRUE(window_);
  }

  void TearDown() override {
    for (auto& window : app_->windows()) window->destroy();
    window_.reset();
    app_.reset();
  }

  // Opens a window of the configuration's settings under `label` and readies its page.
  std::shared_ptr<shell::Window> open_window(const std::string& label) {
    auto settings = app_->config().app.windows.front();
    settings.label = label;
    auto window = shell::create_window(*app_, settings);
    EXPECT_TRUE(window) << window.error().message;
    if (!window) return nullptr;
    WebKitWebView* view = (*window)->web_view()->widget();
    EXPECT_TRUE(tests::spin_until([&] { return !webkit_web_view_is_loading(view); }, 20s));
    EXPECT_EQ(tests::evaluate(view, page_helpers), true);
    return *window;
  }

  WebKitWebView* view() const { return window_->web_view()->widget(); }

  // "plugin:menu|<command>" called by the page of `window` with `args` (a script expression).
  json call(const std::string& command, const std::string& args, shell::Window* window = nullptr) {
    WebKitWebView* in = (window ? window : window_.get())->web_view()->widget();
    return tests::evaluate(in, "return await window.call('" + command + "', " + args + ")");
  }
  // The result of a call that must succeed.
  json ok(const std::string& command, const std::string& args) {
    const auto answer = call(command, args);
    EXPECT_TRUE(answer.contains("ok")) << command << " " << args << ": " << answer;
    return answer.value("ok", json());
  }
  json heard() { return tests::evaluate(view(), "return window.heard"); }

  // The menu object `rid` of the main web view's table.
  std::shared_ptr<shell::menu::MenuObject> object(std::uint32_t rid) {
    auto found = window_->web_view()->resources().get<shell::menu::MenuObject>(rid);
    return found ? *found : nullptr;
  }
  // An image of `width` by `height` opaque red pixels in the main web view's table.
  std::uint32_t add_image(std::uint32_t width, std::uint32_t height) {
    auto image = std::make_shared<shell::Image>();
    image->width = width;
    image->height = height;
    for (std::uint32_t pixel = 0; pixel < width * height; ++pixel) image->rgba.insert(image->rgba.end(), {255, 0, 0, 255});
    return window_->web_view()->resources().add(image);
  }

  static inline std::filesystem::path* data_home_ = nullptr;
  tests::HttpServer server_;
  std::optional<shell::Application> app_;
  std::shared_ptr<shell::Window> window_;
};

// The text shown by a menu item built by the menu group: the label inside its box.
inline std::string item_text(GtkWidget* item) {
  std::string text;
  GtkWidget* child = gtk_bin_get_child(GTK_BIN(item));
  if (GTK_IS_LABEL(child)) return gtk_label_get_text(GTK_LABEL(child));
  if (!GTK_IS_CONTAINER(child)) return text;
  GList* parts = gtk_container_get_children(GTK_CONTAINER(child));
  for (GList* part = parts; part; part = part->next)
    if (GTK_IS_LABEL(part->data)) text = gtk_label_get_text(GTK_LABEL(part->data));
  g_list_free(parts);
  return text;
}

// The items of a menu shell, in order.
inline std::vector<GtkWidget*> children(GtkWidget* shell) {
  std::vector<GtkWidget*> items;
  GList* list = gtk_container_get_children(GTK_CONTAINER(shell));
  for (GList* item = list; item; item = item->next) items.push_back(GTK_WIDGET(item->data));
  g_list_free(list);
  return items;
}

inline std::vector<std::string> texts(GtkWidget* shell) {
  std::vector<std::string> result;
  for (GtkWidget* item : children(shell)) result.push_back(GTK_IS_SEPARATOR_MENU_ITEM(item) ? "--" : item_text(item));
  return result;
}

}  // namespace menu_tests
