// Events from the shell to page listeners: event names, `EventTarget`s, the `ListenerTable` of
// every page listener, the rules that choose the listeners an emission reaches, and delivery by
// script into each web view that has one.
//
//   Events events;
//   events.register_page_listener(view, "velto://resize", EventTarget::window("main"), handler);
//   events.emit_to_window(directory, "main", "velto://resize", R"({"width":800,"height":600})");
#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "bridge/ports.h"
#include "standards/base/result.h"

namespace quillora::bridge {

// Accepts a name made only of letters and digits (Unicode alphabetic or numeric characters) and
// "-", "/", ":", "_". The empty name is valid.
[[nodiscard]] bool is_valid_event_name(std::string_view name);

inline constexpr std::string_view invalid_event_name_reason =
    "Event name must include only alphanumeric characters, `-`, `/`, `:` and `_`.";

// The receivers an event names, or that a listener registered.
struct EventTarget {
  enum class Kind { any, any_label, app, window, webview, webview_window };

  Kind kind = Kind::any;
  std::string label;  // for any_label, window, webview and webview_window

  [[nodiscard]] static EventTarget any() { return {Kind::any, {}}; }
  [[nodiscard]] static EventTarget app() { return {Kind::app, {}}; }
  [[nodiscard]] static EventTarget any_label(std::string label) { return {Kind::any_label, std::move(label)}; }
  [[nodiscard]] static EventTarget window(std::string label) { return {Kind::window, std::move(label)}; }
  [[nodiscard]] static EventTarget webview(std::string label) { return {Kind::webview, std::move(label)}; }
  [[nodiscard]] static EventTarget webview_window(std::string label) { return {Kind::webview_window, std::move(label)}; }

  [[nodiscard]] bool has_label() const { return kind != Kind::any && kind != Kind::app; }
  // Compact JSON, "kind" first: {"kind":"Window","label":"main"}, {"kind":"Any"}.
  [[nodiscard]] std::string to_json() const;
  // Reads a target with its members in any order; the error is the reader's message.
  [[nodiscard]] static Result<EventTarget> from_json(const nlohmann::json& value);

  friend bool operator==(const EventTarget&, const EventTarget&) = default;
};

// Which registered targets an emission reaches.
class EventFilter {
 public:
  // Every listener of the name.
  [[nodiscard]] static EventFilter everyone();
  // The receivers named by `target` for an emission to that target.
  [[nodiscard]] static EventFilter to(const EventTarget& target);
  // A window's own events: "Any", "Window" or "WebviewWindow" with its label.
  [[nodiscard]] static EventFilter window_rule(std::string label);
  // "Any", or any labelled kind with `label`.
  [[nodiscard]] static EventFilter label_rule(std::string label);

  [[nodiscard]] bool passes(const EventTarget& registered) const;

 private:
  enum class Rule { everyone, any_label, app, window, webview, webview_window, window_rule };
  EventFilter(Rule rule, std::string label) : rule_(rule), label_(std::move(label)) {}
  Rule rule_;
  std::string label_;
};

// Every page listener, by web-view label and event name.
class ListenerTable {
 public:
  struct Entry {
    EventTarget target;
    std::uint32_t id = 0;
  };

  void add(std::string_view web_view, std::string_view event, EventTarget target, std::uint32_t id);
  // Removes the entries with `id` under `event` in every web view.
  void remove(std::string_view event, std::uint32_t id);
  // Forgets every listener of a web view that closed.
  void remove_web_view(std::string_view web_view);

  // For each of `web_views` that listens to `event`: the ids that pass `filter` (possibly none).
  [[nodiscard]] std::vector<std::pair<WebViewRef, std::vector<std::uint32_t>>> receivers(
      const std::vector<WebViewRef>& web_views, std::string_view event, const EventFilter& filter) const;

  // Whether some web view listens to `event` with a "Window" or "WebviewWindow" target labelled
  // `window_label`.
  [[nodiscard]] bool has_page_listener(std::string_view event, std::string_view window_label) const;

  // The entries of one web view's event (for tests and diagnostics).
  [[nodiscard]] std::vector<Entry> entries(std::string_view web_view, std::string_view event) const;

 private:
  using EventMap = std::map<std::string, std::vector<Entry>, std::less<>>;
  mutable std::mutex mutex_;
  std::map<std::string, EventMap, std::less<>> by_web_view_;
};

// The delivery script of one event for the listeners `ids` of one web view.
[[nodiscard]] std::string delivery_script(std::string_view event, std::string_view payload, std::span<const std::uint32_t> ids);
// Evaluates the delivery script in `web_view`.
[[nodiscard]] Result<void> deliver_to_web_view(WebViewPort& web_view, std::string_view event, std::string_view payload,
                                               std::span<const std::uint32_t> ids);

// The script that records listener `id` with its target and handler in the page's registry.
[[nodiscard]] std::string listen_script(std::string_view event, const EventTarget& target, std::uint32_t id,
                                        std::uint32_t handler);

// The application's events: the listener table, the listener-id counter and emission.
class Events {
 public:
  // Registers a listener of `web_view`: records it in the page, then in the table. Gives its id.
  [[nodiscard]] Result<std::uint32_t> register_page_listener(WebViewPort& web_view, std::string_view event,
                                                             const EventTarget& target, std::uint32_t handler);
  void remove_page_listener(std::string_view event, std::uint32_t id) { table_.remove(event, id); }

  // Emits to every listener of the name.
  [[nodiscard]] Result<void> emit_event(const WebViewDirectory& directory, std::string_view event, std::string_view payload);
  // Emits to the receivers `target` names; a name that is not valid fails.
  [[nodiscard]] Result<void> emit_event_to(const WebViewDirectory& directory, const EventTarget& target,
                                           std::string_view event, std::string_view payload);
  // Emits with an explicit filter (the window and label rules of the window events).
  [[nodiscard]] Result<void> emit_filtered(const WebViewDirectory& directory, const EventFilter& filter,
                                           std::string_view event, std::string_view payload);
  [[nodiscard]] Result<void> emit_to_window(const WebViewDirectory& directory, std::string_view window_label,
                                            std::string_view event, std::string_view payload) {
    return emit_filtered(directory, EventFilter::window_rule(std::string(window_label)), event, payload);
  }

  [[nodiscard]] bool has_page_listener(std::string_view event, std::string_view window_label) const {
    return table_.has_page_listener(event, window_label);
  }

  ListenerTable& table() { return table_; }

 private:
  ListenerTable table_;
  std::atomic<std::uint32_t> next_listener_id_{0};
};

}  // namespace quillora::bridge
