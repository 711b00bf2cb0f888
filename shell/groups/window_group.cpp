// "plugin:window|..." and "plugin:webview|...": the page's window and web-view commands. Each runs
// on the async runtime, which reads the label and posts the command to the main loop, where the
// window is looked up and asked; the answer goes from there.
#include "bridge/arguments.h"
#include "shell/application.h"
#include "shell/groups/group_support.h"
#include "shell/groups/groups.h"
#include "shell/groups/window_queries.h"
#include "shell/web_view.h"
#include "shell/window.h"

namespace quillora::shell {
namespace {

using nlohmann::json;
namespace q = window_queries;
using State = q::State;

// The label a command acts on: the "label" argument, or the caller's own when that is absent,
// null or empty.
Result<std::string> target_label(const bridge::CommandInvocation& call, std::string (bridge::WebViewPort::*own)() const) {
  auto label = bridge::optional_string_argument(call, "label");
  if (!label) return std::unexpected(label.error());
  if (!*label || (*label)->empty()) return ((*call.web_view).*own)();
  return std::move(**label);
}

// Runs `command` on the main loop, after reading the label on the async runtime.
template <typename Command, typename Find>
void run_on_main(Application& app, bridge::CommandInvocation& call, Command command,
                 std::string (bridge::WebViewPort::*own)() const, Find find) {
  app.poster().spawn([&app, command, own, find, call = std::move(call)]() mutable {
    auto label = target_label(call, own);
    if (!label) return answer(call, std::unexpected(label.error()));
    app.poster().run_on_main([&app, command, find, label = std::move(*label), call = std::move(call)]() mutable {
      auto target = find(app, label);
      if (!target) return answer(call, std::unexpected(target.error()));
      answer(call, command(call, **target));
    });
  });
}

// Window commands.

using WindowCommand = Result<Value> (*)(bridge::CommandInvocation&, GtkWindow*);

// Held while the command runs, which may close it.
Result<std::shared_ptr<Window>> find_window(Application& app, const std::string& label) {
  auto window = app.find_window(label);
  if (!window || !window->widget()) return fail("window not found");
  return window;
}

template <State S>
Result<Value> is(bridge::CommandInvocation&, GtkWindow* window) {
  return q::state(window, S);
}

Result<Value> scale_factor(bridge::CommandInvocation&, GtkWindow* window) { return q::scale_factor(window); }
Result<Value> inner_position(bridge::CommandInvocation&, GtkWindow* window) { return q::inner_position(window); }
Result<Value> outer_position(bridge::CommandInvocation&, GtkWindow* window) { return q::outer_position(window); }
Result<Value> inner_size(bridge::CommandInvocation&, GtkWindow* window) { return q::inner_size(window); }
Result<Value> outer_size(bridge::CommandInvocation&, GtkWindow* window) { return q::outer_size(window); }
Result<Value> current_monitor(bridge::CommandInvocation&, GtkWindow* window) { return q::current_monitor(window); }
Result<Value> primary_monitor(bridge::CommandInvocation&, GtkWindow*) { return q::primary_monitor(); }
Result<Value> available_monitors(bridge::CommandInvocation&, GtkWindow*) { return q::available_monitors(); }
Result<Value> cursor_position(bridge::CommandInvocation&, GtkWindow*) { return q::cursor_position(); }
Result<Value> theme(bridge::CommandInvocation&, GtkWindow* window) { return q::theme(window); }

Result<Value> title(bridge::CommandInvocation&, GtkWindow* window) {
  const char* text = gtk_window_get_title(window);
  return text ? text : "";
}

Result<double> number_argument(const bridge::CommandInvocation& call, std::string_view name) {
  auto value = bridge::required_argument(call, name);
  if (!value) return std::unexpected(value.error());
  if (!value->is_number()) return std::unexpected(bridge::argument_error(call, name, bridge::invalid_type(*value, "f64")));
  return value->get<double>();
}

Result<Value> monitor_from_point(bridge::CommandInvocation& call, GtkWindow*) {
  auto x = number_argument(call, "x");
  if (!x) return std::unexpected(x.error());
  auto y = number_argument(call, "y");
  if (!y) return std::unexpected(y.error());
  return q::monitor_from_point(*x, *y);
}

Result<Value> minimize(bridge::CommandInvocation&, GtkWindow* window) {
  gtk_window_iconify(window);
  return nullptr;
}

Result<Value> start_dragging(bridge::CommandInvocation&, GtkWindow* window) {
  if (auto started = q::start_dragging(window); !started) return std::unexpected(started.error());
  return nullptr;
}

Result<Value> toggle_maximize(bridge::CommandInvocation&, GtkWindow* window) {
  q::toggle_maximize(window);
  return nullptr;
}

// A window that may not be resized stays as it is; a maximised one is restored; another is
// maximised when it may be.
Result<Value> internal_toggle_maximize(bridge::CommandInvocation&, GtkWindow* window) {
  if (!q::state(window, State::resizable)) return nullptr;
  if (q::state(window, State::maximized)) gtk_window_unmaximize(window);
  else if (q::state(window, State::maximizable)) gtk_window_maximize(window);
  return nullptr;
}

constexpr NamedCommand<WindowCommand> window_commands[] = {
    {"scale_factor", scale_factor},
    {"inner_position", inner_position},
    {"outer_position", outer_position},
    {"inner_size", inner_size},
    {"outer_size", outer_size},
    {"is_fullscreen", is<State::fullscreen>},
    {"is_minimized", is<State::minimized>},
    {"is_maximized", is<State::maximized>},
    {"is_focused", is<State::focused>},
    {"is_decorated", is<State::decorated>},
    {"is_resizable", is<State::resizable>},
    {"is_maximizable", is<State::maximizable>},
    {"is_minimizable", is<State::minimizable>},
    {"is_closable", is<State::closable>},
    {"is_visible", is<State::visible>},
    {"is_enabled", is<State::enabled>},
    {"is_always_on_top", is<State::always_on_top>},
    {"title", title},
    {"current_monitor", current_monitor},
    {"primary_monitor", primary_monitor},
    {"monitor_from_point", monitor_from_point},
    {"available_monitors", available_monitors},
    {"cursor_position", cursor_position},
    {"theme", theme},
    {"minimize", minimize},
    {"start_dragging", start_dragging},
    {"toggle_maximize", toggle_maximize},
    {"internal_toggle_maximize", internal_toggle_maximize},
};

class WindowGroup final : public bridge::CommandGroup {
 public:
  explicit WindowGroup(Application& app) : app_(app) {}
  [[nodiscard]] std::string_view name() const override { return "window"; }

  [[nodiscard]] bool handle(bridge::CommandInvocation& call) override {
    if (call.command == "get_all_windows") {
      app_.poster().spawn([&app = app_, call = std::move(call)]() mutable {
        app.poster().run_on_main([&app, call = std::move(call)]() mutable {
          Value labels = Value::array();
          for (const auto& window : app.windows()) labels.push_back(window->label());
          answer(call, labels);
        });
      });
      return true;
    }
    if (call.command == "close") {
      // The close request of the window manager's button: a page listening for it keeps the window.
      run_on_main(
          app_, call,
          [](bridge::CommandInvocation&, Window& window) -> Result<Value> {
            window.handle_close_request();
            return nullptr;
          },
          &bridge::WebViewPort::window_label, find_window);
      return true;
    }
    const auto command = find_command<WindowCommand>(window_commands, call.command);
    if (!command) return false;
    run_on_main(
        app_, call, [command](bridge::CommandInvocation& call, Window& window) { return command(call, window.widget()); },
        &bridge::WebViewPort::window_label, find_window);
    return true;
  }

 private:
  Application& app_;
};

// Web-view commands.

Result<std::shared_ptr<WebView>> find_web_view(Application& app, const std::string& label) {
  auto web_view = std::dynamic_pointer_cast<WebView>(app.find_web_view(label));
  if (!web_view || !web_view->widget()) return fail("webview not found");
  return web_view;
}

class WebViewGroup final : public bridge::CommandGroup {
 public:
  explicit WebViewGroup(Application& app) : app_(app) {}
  [[nodiscard]] std::string_view name() const override { return "webview"; }

  [[nodiscard]] bool handle(bridge::CommandInvocation& call) override {
    if (call.command == "get_all_webviews") {
      app_.poster().spawn([&app = app_, call = std::move(call)]() mutable {
        Value views = Value::array();
        for (const auto& view : app.web_views())
          views.push_back(Value{{"window_label", view->window_label()}, {"label", view->label()}});
        answer(call, views);
      });
      return true;
    }
    using Query = Value (*)(GtkWidget*);
    Query query = nullptr;
    if (call.command == "webview_position") query = q::widget_position;
    else if (call.command == "webview_size") query = q::widget_size;
    else return false;
    run_on_main(
        app_, call,
        [query](bridge::CommandInvocation&, WebView& view) -> Result<Value> { return query(GTK_WIDGET(view.widget())); },
        &bridge::WebViewPort::label, find_web_view);
    return true;
  }

 private:
  Application& app_;
};

}  // namespace

std::unique_ptr<bridge::CommandGroup> make_window_group(Application& app) { return std::make_unique<WindowGroup>(app); }
std::unique_ptr<bridge::CommandGroup> make_webview_group(Application& app) { return std::make_unique<WebViewGroup>(app); }

}  // namespace quillora::shell
