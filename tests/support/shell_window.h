// The shell's running application with its main window, for gui tests: the real context with its
// front end at a test server's address, the window "main" made by the shell, its page loaded.
//
//   tests::keep_website_data_below_the_test();   // once, before the toolkit starts
//   tests::ShellWindow shell;
//   ASSERT_EQ(shell.open(server.url("/"), [](auto& app) { (void)app.add_plugin(...); }), "");
//   tests::evaluate(shell.view(), "return document.title");
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include <webkit2/webkit2.h>

#include "shell/application.h"
#include "shell/window.h"

namespace tests {

// Points the website data and the cache (XDG_DATA_HOME, XDG_CACHE_HOME) below a directory of this
// test process, removed when the process ends; gives that directory.
const std::string& keep_website_data_below_the_test();

class ShellWindow {
 public:
  ShellWindow() = default;
  ~ShellWindow();
  ShellWindow(const ShellWindow&) = delete;
  ShellWindow& operator=(const ShellWindow&) = delete;

  using Prepare = std::function<void(quillora::shell::Application&)>;
  using ChangeContext = std::function<void(quillora::context::ApplicationContext&)>;
  // Makes the application on the main loop of this thread (from the real context, changed by
  // `change` when given), lets `prepare` add its plug-ins, opens the main window on `front_end`
  // and waits for its first load. Gives what failed, or nothing.
  [[nodiscard]] std::string open(const std::string& front_end, const Prepare& prepare = {},
                                 const ChangeContext& change = {});

  [[nodiscard]] quillora::shell::Application& app() { return *app_; }
  [[nodiscard]] const std::shared_ptr<quillora::shell::Window>& window() const { return window_; }
  [[nodiscard]] WebKitWebView* view() const { return window_->web_view()->widget(); }

 private:
  std::optional<quillora::shell::Application> app_;
  std::shared_ptr<quillora::shell::Window> window_;
};

}  // namespace tests
