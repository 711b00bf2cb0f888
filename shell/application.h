// The running application: the context it was started with, its plug-ins, its state, its
// resources, its windows and web views, and the event loop's start and end.
//
//   app.add_plugin(std::make_unique<Updater>());       // from the setup hook
//   if (auto window = app.find_window("main")) ...      // main thread
#pragma once

#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include "bridge/bridge.h"
#include "bridge/init_scripts.h"
#include "bridge/ports.h"
#include "context/application_context.h"
#include "shell/bridge/theme_events.h"
#include "shell/gobject_ptr.h"
#include "shell/plugin_store.h"
#include "shell/resource_table.h"
#include "shell/start_environment.h"
#include "shell/state_registry.h"

namespace quillora::shell {

class Window;
class WebView;

// The poster of the shell: the main loop and the async run time.
class ShellPoster final : public bridge::Poster {
 public:
  void run_on_main(bridge::Task task) override;
  void spawn(bridge::Task task) override;
};

class Application final : public bridge::WebViewDirectory {
 public:
  Application(std::unique_ptr<context::ApplicationContext> context, std::string invoke_key,
              StartEnvironment start_environment);
  ~Application() override;
  Application(const Application&) = delete;
  Application& operator=(const Application&) = delete;

  [[nodiscard]] const context::ApplicationContext& context() const { return *context_; }
  [[nodiscard]] context::AccessAuthority& authority() const { return context_->authority; }
  [[nodiscard]] const context::ShellConfig& config() const { return context_->config; }
  // The invoke key of this run; it goes into the page bridge's script and nowhere else.
  [[nodiscard]] const std::string& invoke_key() const { return invoke_key_; }
  [[nodiscard]] const StartEnvironment& start_environment() const { return start_environment_; }
  [[nodiscard]] PluginStore& plugins() { return plugins_; }
  [[nodiscard]] StateRegistry& state() { return state_; }
  [[nodiscard]] ResourceTable& resources() { return resources_; }
  [[nodiscard]] bridge::Poster& poster() { return poster_; }
  // The page bridge of this run: permission check, dispatch, events and channels.
  [[nodiscard]] bridge::Bridge& bridge() { return *bridge_; }
  // The page scripts of the plug-ins that have one, in list order.
  [[nodiscard]] std::vector<bridge::GroupScript> group_scripts() const;

  // Initialises `plugin` with its settings entry and adds it to the store.
  [[nodiscard]] Result<void> add_plugin(std::unique_ptr<Plugin> plugin);

  // Runs the handler of the command group `group` with `call`: false when the group has no
  // command of that name. Answers "plugin {} not found" itself, and gives true, when no group has
  // that name.
  bool run_group_handler(std::string_view group, bridge::CommandInvocation& call);

  // Windows, main thread only.
  [[nodiscard]] std::shared_ptr<Window> find_window(std::string_view label) const;
  [[nodiscard]] std::vector<std::shared_ptr<Window>> windows() const;
  void add_window(std::shared_ptr<Window> window);
  // The toolkit has destroyed `window`: forgets it with its web view's listeners and stored
  // channel messages, sends its "velto://destroyed"; the last one gone ends the loop with 0.
  void window_destroyed(const Window& window);
  // From now on every window hears of changes of the desktop's colour scheme (main thread).
  void watch_color_scheme();

  // Web views, from any thread.
  [[nodiscard]] std::vector<bridge::WebViewRef> web_views() const override;
  [[nodiscard]] bridge::WebViewRef find_web_view(std::string_view label) const override;

  // The web context shared by the application's web views (main thread; made at first use).
  [[nodiscard]] WebKitWebContext* web_context();

  // Offers an exit request to the plug-ins and, unless one prevents it, ends the event loop
  // with `code` (0 when none). Main thread only.
  void request_exit(std::optional<int> code);
  // Runs the event loop until an exit request ends it; gives its exit code.
  [[nodiscard]] int run_event_loop();
  // Empties the resource tables of the application, then of every window and every web view,
  // then waits until the main loop has run what was posted before.
  void clean_up_before_exit();

  // Offers `event` to the plug-ins' event hooks in list order; false when one prevents it.
  bool offer_event(const RunEvent& event);

 private:
  std::unique_ptr<context::ApplicationContext> context_;
  std::string invoke_key_;
  StartEnvironment start_environment_;
  PluginStore plugins_;
  StateRegistry state_;
  ResourceTable resources_;
  ShellPoster poster_;
  std::unique_ptr<bridge::Bridge> bridge_;

  mutable std::mutex windows_mutex_;  // guards windows_ (the list is also read off the main thread)
  std::vector<std::shared_ptr<Window>> windows_;
  gobject_ptr<WebKitWebContext> web_context_;
  std::unique_ptr<ColorSchemeWatch> color_scheme_watch_;
  GMainLoop* loop_ = nullptr;
  int exit_code_ = 0;
};

}  // namespace quillora::shell
