/*
 * Ties the page bridge to the plug-in store, keeps the list of open windows, and starts and ends
 * the GLib main loop. A page command for a plug-in comes in through the dispatch callback set in
 * the constructor and ends in that plug-in's command group. The window list is guarded by
 * windows_mutex_; lookups hand out shared pointers or copies, so callers work on them without the
 * lock. When the last window goes, an exit request is offered to the plug-ins, and the loop quits
 * unless one refuses.
 */
#include "shell/application.h"

#include <algorithm>

#include "shell/async_runtime.h"
#include "shell/bridge/window_events.h"
#include "shell/main_loop.h"
#include "shell/window.h"
#include "standards/base/diagnostics.h"

namespace quillora::shell {

void ShellPoster::run_on_main(bridge::Task task) {
  if (auto posted = MainLoop::get().post(std::move(task)); !posted)
    diagnostics::warn("a task for the main thread was dropped: {}", posted.error().message);
}

void ShellPoster::spawn(bridge::Task task) { AsyncRuntime::get().spawn(std::move(task)); }

// The bridge is built from the members, not from the moved-from parameters, so bridge_ must stay
// declared after context_, invoke_key_ and poster_.
Application::Application(std::unique_ptr<context::ApplicationContext> context, std::string invoke_key,
                         StartEnvironment start_environment)
    : context_(std::move(context)),
      invoke_key_(std::move(invoke_key)),
      start_environment_(std::move(start_environment)),
      bridge_(std::make_unique<bridge::Bridge>(invoke_key_, context_->config, context_->authority, poster_)) {
  // Every group is found in the plug-in store, the built-in ones among them.
  bridge_->set_group_dispatch(
      [this](std::string_view group, bridge::CommandInvocation& call) { return run_group_handler(group, call); });
}

std::vector<bridge::GroupScript> Application::group_scripts() const {
  std::vector<bridge::GroupScript> scripts;
  for (const auto& plugin : plugins_.list())
    if (auto script = plugin->page_script()) scripts.push_back({plugin->name(), std::move(*script)});
  return scripts;
}

Application::~Application() {
  if (loop_) g_main_loop_unref(loop_);
}

Result<void> Application::add_plugin(std::unique_ptr<Plugin> plugin) {
  // Read before the move below: function arguments are evaluated in no fixed order, so `plugin`
  // could already be empty there.
  const std::string name = plugin->name();
  return plugins_.add(*this, std::move(plugin), config().plugin_settings(name));
}

bool Application::run_group_handler(std::string_view group, bridge::CommandInvocation& call) {
  // The plug-in is held by its own reference while its handler runs, outside the store's lock.
  const auto plugin = plugins_.find(group);
  bridge::CommandGroup* handler = plugin ? plugin->command_group() : nullptr;
  // A plug-in that exists but has no command group gets the same answer as an unknown name. The
  // result is true because the call has been answered.
  if (!handler) {
    std::move(call.responder).respond(bridge::CommandReply::error_text(fmt::format("plugin {} not found", group)));
    return true;
  }
  return handler->handle(call);
}

std::shared_ptr<Window> Application::find_window(std::string_view label) const {
  std::lock_guard lock(windows_mutex_);
  const auto found = std::ranges::find_if(windows_, [&](const auto& window) { return window->label() == label; });
  return found == windows_.end() ? nullptr : *found;
}

std::vector<std::shared_ptr<Window>> Application::windows() const {
  std::lock_guard lock(windows_mutex_);
  return windows_;
}

void Application::add_window(std::shared_ptr<Window> window) {
  std::lock_guard lock(windows_mutex_);
  windows_.push_back(std::move(window));
}

// Matches by address, not by label, and does nothing for a window that is no longer listed. With
// two windows open, the first to go leaves `last` false; the second sets it and asks for an exit
// without a code, which counts as 0.
void Application::window_destroyed(const Window& window) {
  std::shared_ptr<Window> gone;
  bool last = false;
  {
    std::lock_guard lock(windows_mutex_);
    const auto found = std::ranges::find_if(windows_, [&](const auto& present) { return present.get() == &window; });
    if (found == windows_.end()) return;
    gone = std::move(*found);
    windows_.erase(found);
    last = windows_.empty();
  }
  // Out of the list first, so that no event or channel message finds the web view any more; then
  // its listeners and stored channel messages go, and the window's own "destroyed" reaches nobody
  // of it.
  if (const auto& web_view = gone->web_view()) bridge_->web_view_closed(web_view->label());
  (void)bridge_->events().emit_to_window(*this, gone->label(), bridge::window_events::destroyed, "null");
  gone.reset();  // the window and its web view go outside the lock
  if (last) request_exit(std::nullopt);
}

void Application::watch_color_scheme() {
  if (color_scheme_watch_) return;
  // The labels are collected each time the callback runs, so windows added after this call are
  // included.
  color_scheme_watch_ = std::make_unique<ColorSchemeWatch>(*bridge_, *this, [this] {
    std::vector<std::string> labels;
    for (const auto& window : windows()) labels.push_back(window->label());
    return labels;
  });
}

std::vector<bridge::WebViewRef> Application::web_views() const {
  std::lock_guard lock(windows_mutex_);
  std::vector<bridge::WebViewRef> views;
  for (const auto& window : windows_)
    if (window->web_view()) views.push_back(window->web_view());
  return views;
}

bridge::WebViewRef Application::find_web_view(std::string_view label) const {
  std::lock_guard lock(windows_mutex_);
  for (const auto& window : windows_)
    if (window->web_view() && window->web_view()->label() == label) return window->web_view();
  return nullptr;
}

bool Application::offer_event(const RunEvent& event) {
  bool allowed = true;
  // The call stands left of `&&` so that a refusal does not hide the event from later plug-ins:
  // answers of true, false, true still call all three and give false.
  for (const auto& plugin : plugins_.list()) allowed = plugin->on_event(*this, event) && allowed;
  return allowed;
}

void Application::request_exit(std::optional<int> code) {
  if (!offer_event({RunEvent::Kind::exit_requested, code})) return;
  exit_code_ = code.value_or(0);
  if (loop_) g_main_loop_quit(loop_);
}

int Application::run_event_loop() {
  if (!loop_) loop_ = g_main_loop_new(g_main_context_default(), FALSE);
  // Every window may already be gone (a setup step closed them): the loop then ends at once.
  if (!windows().empty()) g_main_loop_run(loop_);
  // The loop is over by now, so the plug-ins' answers to this event are ignored.
  offer_event({RunEvent::Kind::exit, std::nullopt});
  return exit_code_;
}

void Application::clean_up_before_exit() {
  resources_.clear();
  // Works on a copy of the list, so resources are released without windows_mutex_ held.
  const auto open_windows = windows();
  for (const auto& window : open_windows) window->resources().clear();
  for (const auto& window : open_windows)
    if (window->web_view()) window->web_view()->resources().clear();
  if (auto done = MainLoop::get().post_and_wait([] {}); !done)
    diagnostics::debug("the main loop had ended before the clean-up: {}", done.error().message);
}

}  // namespace quillora::shell
