// The running application's window "main" with the built-in groups, for tests of the menu group
// driven from its page: `call` invokes "plugin:menu|<command>" as a page does and gives
// {"ok": result} or {"err": error}; the page keeps every message of its handler channel.
#pragma once

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "shell/application.h"
#include "shell/groups/builtin_groups.h"
#include "shell/groups/menu_objects.h"
#include "shell/web_view.h"
#include "shell/window.h"
#include "standards/glob/glob.h"
#include "tests/support/http_server.h"
#include "tests/support/shell_window.h"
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
  void SetUp() override {
    tests::keep_website_data_below_the_test();
    server_.serve("/", "<title>front end</title><input id=field value='some text'>");
    ASSERT_TRUE(server_.start());
    const auto prepare = [](shell::Application& app) {
      // A second window of some tests calls the menu group as "main" does.
      for (auto& [key, grants] : app.authority().allowed_commands)
        if (key.starts_with("plugin:menu|"))
          for (auto& grant : grants) grant.window_globs.push_back(*glob::Pattern::compile("second"));
      for (auto& group : shell::builtin_groups(app)) ASSERT_TRUE(app.add_plugin(std::move(group)));
    };
    ASSERT_EQ(shell_.open(server_.url("/"), prepare), "");
    app_ = &shell_.app();
    window_ = shell_.window();
    ASSERT_EQ(tests::evaluate(view(), page_helpers), true);
  }

  void TearDown() override {
    if (!app_) return;
    for (auto& window : app_->windows())
      if (window != window_) window->destroy();
    window_.reset();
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
  // An image of `width` by `height` opaque red pixels, made by the page with the image group.
  std::uint32_t add_image(std::uint32_t width, std::uint32_t height) {
    const auto rid = tests::evaluate(
        view(), fmt::format("return await window.__VELTO_INTERNALS__.invoke('plugin:image|new', {{width: {0}, height: "
                            "{1}, rgba: Array.from({{length: {0} * {1}}}, () => [255, 0, 0, 255]).flat()}})",
                            width, height));
    EXPECT_TRUE(rid.is_number_unsigned()) << rid;
    return rid.is_number_unsigned() ? rid.get<std::uint32_t>() : 0;
  }

  tests::HttpServer server_;
  tests::ShellWindow shell_;  // made before and let go after what the test holds of it
  shell::Application* app_ = nullptr;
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
