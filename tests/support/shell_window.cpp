/*
 * Brings up the shell's application and its first configured window inside a test process. The
 * context is built and altered first, then moved into the application, which is prepared before
 * the window is created. Each step that reports an error ends open() with its message; an empty
 * string means success.
 */
#include "tests/support/shell_window.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "context/application_context.h"
#include "shell/main_loop.h"
#include "shell/web_view.h"
#include "tests/support/web_view_fixture.h"

namespace tests {

const std::string& keep_website_data_below_the_test() {
  // Never destroyed, so the removal at exit still finds it.
  static const std::string* directory = [] {
    // The process id keeps test processes running at the same time apart. The cache lies inside
    // the same directory, so one removal clears both.
    const auto path = std::filesystem::temp_directory_path() / ("quillora-gui-" + std::to_string(getpid()));
    setenv("XDG_DATA_HOME", path.c_str(), 1);
    setenv("XDG_CACHE_HOME", (path / "cache").c_str(), 1);
    return new std::string(path.string());
  }();
  // The static initialiser registers the removal once, however often the function is called.
  static const bool removed_at_exit = std::atexit([] {
    std::error_code ignored;
    std::filesystem::remove_all(*directory, ignored);
  }) == 0;
  (void)removed_at_exit;
  return *directory;
}

std::string ShellWindow::open(const std::string& front_end, const Prepare& prepare, const ChangeContext& change) {
  using namespace quillora;
  ensure_gtk();
  shell::MainLoop::get().bind_to_current_thread();
  shell::MainLoop::get().reopen();
  auto context = context::build_application_context(context::AssetTable{});
  if (!context) return context.error().message;
  auto address = url::parse(front_end);
  if (!address) return address.error().message;
  context->config.build.front_end_url = std::move(*address);
  // The last chance to alter the context before it is moved into the application. It runs after
  // the front end address is set, so it can replace that too.
  if (change) change(*context);
  app_.emplace(std::make_unique<context::ApplicationContext>(std::move(*context)), "test-invoke-key-000000",
               shell::StartEnvironment{});
  // Runs before the window exists, so what it adds is in place when the page starts to load.
  if (prepare) prepare(*app_);
  auto window = shell::create_window(*app_, app_->config().app.windows.front());
  if (!window) return window.error().message;
  window_ = *window;
  if (!spin_until([&] { return !webkit_web_view_is_loading(view()); }, std::chrono::seconds(20)))
    return "the front end did not load";
  return {};
}

ShellWindow::~ShellWindow() {
  // window_ is null when open() failed early or was not called. The window goes before the
  // application it was created from.
  if (window_) window_->destroy();
  window_.reset();
  app_.reset();
}

}  // namespace tests
