/*
 * Registers page listeners and carries events to them. A registration is written both into the
 * page, by a script, and into ListenerTable; an emission asks the table which listener ids pass an
 * EventFilter, then runs one delivery script in each web view found. The table's mutex guards
 * lookups and changes only and is not held while scripts are evaluated. Listener ids come from one
 * atomic counter shared by all web views.
 */
#include "bridge/events.h"

#include <algorithm>
#include <array>

#include <fmt/format.h>
#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include "bridge/arguments.h"
#include "bridge/script_text.h"
#include "bridge/text.h"

namespace quillora::bridge {
namespace {

using nlohmann::json;

// Read in both directions, by kind when writing JSON and by name when parsing it. Every Kind needs
// a row here, because kind_name() dereferences the search result without testing for the end.
constexpr std::array<std::pair<EventTarget::Kind, std::string_view>, 6> kind_names{{
    {EventTarget::Kind::any, "Any"},
    {EventTarget::Kind::any_label, "AnyLabel"},
    {EventTarget::Kind::app, "App"},
    {EventTarget::Kind::window, "Window"},
    {EventTarget::Kind::webview, "Webview"},
    {EventTarget::Kind::webview_window, "WebviewWindow"},
}};

std::string_view kind_name(EventTarget::Kind kind) {
  return std::ranges::find(kind_names, kind, &std::pair<EventTarget::Kind, std::string_view>::first)->second;
}

// Covers number characters that are not alphabetic, so "7" and "½" are both accepted in event
// names.
bool is_numeric(UChar32 c) {
  const auto category = u_charType(c);
  return category == U_DECIMAL_DIGIT_NUMBER || category == U_LETTER_NUMBER || category == U_OTHER_NUMBER;
}

}  // namespace

bool is_valid_event_name(std::string_view name) {
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(name.data());
  const auto length = static_cast<std::int32_t>(name.size());
  for (std::int32_t i = 0; i < length;) {
    UChar32 c = 0;
    U8_NEXT(bytes, i, length, c);
    if (c < 0) return false;
    if (c == '-' || c == '/' || c == ':' || c == '_') continue;
    if (!u_hasBinaryProperty(c, UCHAR_ALPHABETIC) && !is_numeric(c)) return false;
  }
  return true;
}

std::string EventTarget::to_json() const {
  // Doubled braces are fmt's escape for a single brace in the output.
  if (!has_label()) return fmt::format(R"({{"kind":"{}"}})", kind_name(kind));
  return fmt::format(R"({{"kind":"{}","label":{}}})", kind_name(kind), to_json_text(label));
}

Result<EventTarget> EventTarget::from_json(const json& value) {
  if (!value.is_object()) return fail("{}", invalid_type(value, "internally tagged enum EventTarget"));
  const auto kind = value.find("kind");
  if (kind == value.end()) return fail("missing field `kind`");
  if (!kind->is_string()) return fail("{}", invalid_type(*kind, "variant identifier"));
  const auto name = kind->get<std::string>();
  const auto known = std::ranges::find(kind_names, name, &std::pair<EventTarget::Kind, std::string_view>::second);
  if (known == kind_names.end()) {
    return fail("unknown variant `{}`, expected one of `Any`, `AnyLabel`, `App`, `Window`, `Webview`, `WebviewWindow`",
                utf8_lossy(name));
  }
  EventTarget target{known->first, {}};
  // A label is required only for kinds that carry one; a "label" member beside "Any" or "App" is
  // ignored, and the target's label stays empty.
  if (target.has_label()) {
    const auto label = value.find("label");
    if (label == value.end()) return fail("missing field `label`");
    auto text = read_string(*label);
    if (!text) return std::unexpected(text.error());
    target.label = std::move(*text);
  }
  return target;
}

EventFilter EventFilter::everyone() { return {Rule::everyone, {}}; }

// Maps a target to the rule of the same kind. A target of kind any becomes the everyone rule, so
// emitting to it reaches the same listeners as an emission without a target.
EventFilter EventFilter::to(const EventTarget& target) {
  switch (target.kind) {
    case EventTarget::Kind::any: return {Rule::everyone, {}};
    case EventTarget::Kind::any_label: return {Rule::any_label, target.label};
    case EventTarget::Kind::app: return {Rule::app, {}};
    case EventTarget::Kind::window: return {Rule::window, target.label};
    case EventTarget::Kind::webview: return {Rule::webview, target.label};
    case EventTarget::Kind::webview_window: return {Rule::webview_window, target.label};
  }
  // Reached only if kind holds a value outside the enumerators.
  return {Rule::everyone, {}};
}

EventFilter EventFilter::window_rule(std::string label) { return {Rule::window_rule, std::move(label)}; }
EventFilter EventFilter::label_rule(std::string label) { return {Rule::any_label, std::move(label)}; }

// Decides from the listener's registered target, not from the web view it lives in. For an
// emission to Window "main", listeners registered as Any, AnyLabel "main" or Window "main" pass,
// while Webview "main" and Window "other" do not.
bool EventFilter::passes(const EventTarget& registered) const {
  using Kind = EventTarget::Kind;
  const auto is = [&](Kind kind) { return registered.kind == kind && registered.label == label_; };
  // Comes before the rules, so a listener for Any hears every emission of its event, even one
  // aimed at a single label.
  if (registered.kind == Kind::any) return true;
  switch (rule_) {
    case Rule::everyone: return true;
    case Rule::any_label: return registered.has_label() && registered.label == label_;
    case Rule::app: return registered.kind == Kind::app;
    case Rule::window: return is(Kind::any_label) || is(Kind::window);
    case Rule::webview: return is(Kind::any_label) || is(Kind::webview);
    case Rule::webview_window: return is(Kind::any_label) || is(Kind::webview_window);
    // Unlike the window rule above, this one leaves out AnyLabel and takes in WebviewWindow.
    case Rule::window_rule: return is(Kind::window) || is(Kind::webview_window);
  }
  return false;
}

void ListenerTable::add(std::string_view web_view, std::string_view event, EventTarget target, std::uint32_t id) {
  std::lock_guard lock(mutex_);
  auto view = by_web_view_.try_emplace(std::string(web_view)).first;
  auto entries = view->second.try_emplace(std::string(event)).first;
  // Entries are appended without a duplicate check, so registering the same target twice gives two
  // entries, each delivered under its own id.
  entries->second.push_back({std::move(target), id});
}

void ListenerTable::remove(std::string_view event, std::uint32_t id) {
  std::lock_guard lock(mutex_);
  // An id does not tell which web view it belongs to, so all of them are searched.
  for (auto& [label, events] : by_web_view_) {
    const auto found = events.find(event);
    if (found == events.end()) continue;
    std::erase_if(found->second, [&](const Entry& entry) { return entry.id == id; });
    // Dropping the emptied list makes receivers() skip this web view for the event. Erasing here
    // leaves the outer loop's iterator valid, since only the inner map changes.
    if (found->second.empty()) events.erase(found);
  }
}

void ListenerTable::remove_web_view(std::string_view web_view) {
  std::lock_guard lock(mutex_);
  if (const auto found = by_web_view_.find(web_view); found != by_web_view_.end()) by_web_view_.erase(found);
}

// The result follows the order of web_views and holds copies of the references and ids, so callers
// can use it after the lock is released. A listener removed in between may therefore still be
// named in a delivery.
std::vector<std::pair<WebViewRef, std::vector<std::uint32_t>>> ListenerTable::receivers(
    const std::vector<WebViewRef>& web_views, std::string_view event, const EventFilter& filter) const {
  std::vector<std::pair<WebViewRef, std::vector<std::uint32_t>>> result;
  std::lock_guard lock(mutex_);
  for (const auto& web_view : web_views) {
    const auto view = by_web_view_.find(web_view->label());
    if (view == by_web_view_.end()) continue;
    const auto entries = view->second.find(event);
    if (entries == view->second.end()) continue;
    std::vector<std::uint32_t> ids;
    for (const auto& entry : entries->second) {
      if (filter.passes(entry.target)) ids.push_back(entry.id);
    }
    // Added even when no id passed the filter; the delivery script then runs with an empty id
    // list.
    result.emplace_back(web_view, std::move(ids));
  }
  return result;
}

bool ListenerTable::has_page_listener(std::string_view event, std::string_view window_label) const {
  std::lock_guard lock(mutex_);
  for (const auto& [label, events] : by_web_view_) {
    const auto entries = events.find(event);
    if (entries == events.end()) continue;
    for (const auto& entry : entries->second) {
      const auto kind = entry.target.kind;
      // Listeners for Any or AnyLabel do not count here, although an Any listener would receive
      // the window's events.
      if ((kind == EventTarget::Kind::window || kind == EventTarget::Kind::webview_window) &&
          entry.target.label == window_label) {
        return true;
      }
    }
  }
  return false;
}

std::vector<ListenerTable::Entry> ListenerTable::entries(std::string_view web_view, std::string_view event) const {
  std::lock_guard lock(mutex_);
  const auto view = by_web_view_.find(web_view);
  if (view == by_web_view_.end()) return {};
  const auto entries = view->second.find(event);
  return entries == view->second.end() ? std::vector<Entry>{} : entries->second;
}

std::string delivery_script(std::string_view event, std::string_view payload, std::span<const std::uint32_t> ids) {
  // The event name sits between single quotes; valid names need no escaping, and the escaper keeps
  // a name given natively from breaking out of the literal.
  const auto quoted = single_quoted(event);
  // The payload is pasted in as a JavaScript expression, so it must already be valid JSON text.
  // Event "a" with payload 1 and ids 3 and 5 ends in fn({event: 'a', payload: 1}, [3,5]). The
  // quotes from single_quoted() are cut off because the template supplies its own. In a page that
  // lacks the delivery function the script does nothing.
  return fmt::format(
      "(function () {{ const fn = window['__internal_unstable_listeners_function_id__']; fn && fn({{event: '{}', "
      "payload: {}}}, [{}]) }})()",
      std::string_view(quoted).substr(1, quoted.size() - 2), payload, fmt::join(ids, ","));
}

Result<void> deliver_to_web_view(WebViewPort& web_view, std::string_view event, std::string_view payload,
                                 std::span<const std::uint32_t> ids) {
  return web_view.evaluate_script(delivery_script(event, payload, ids));
}

std::string listen_script(std::string_view event, const EventTarget& target, std::uint32_t id, std::uint32_t handler) {
  // Both registry levels are objects without a prototype, so a valid event name such as "toString"
  // is not mistaken for an inherited property by the "in" test. Each listener entry is
  // configurable so that it can be deleted later; the two containers are not.
  return fmt::format(
      "(function () {{\n"
      "  if (window['__internal_unstable_listeners_object_id__'] === undefined) {{\n"
      "    Object.defineProperty(window, '__internal_unstable_listeners_object_id__', {{ value: Object.create(null) }});\n"
      "  }}\n"
      "  const listeners = window['__internal_unstable_listeners_object_id__'];\n"
      "  const event = {};\n"
      "  if (!(event in listeners)) {{\n"
      "    Object.defineProperty(listeners, event, {{ value: Object.create(null) }});\n"
      "  }}\n"
      "  Object.defineProperty(listeners[event], '{}', {{ value: {{ target: {}, handlerId: {} }}, configurable: true }});\n"
      "}})()",
      single_quoted(event), id, target.to_json(), handler);
}

Result<std::uint32_t> Events::register_page_listener(WebViewPort& web_view, std::string_view event,
                                                     const EventTarget& target, std::uint32_t handler) {
  // The id is taken first because the script contains it. If evaluation fails, that number is
  // simply skipped and the table stays unchanged, so the table never lists a listener whose script
  // was refused.
  const auto id = next_listener_id_.fetch_add(1);
  if (auto evaluated = web_view.evaluate_script(listen_script(event, target, id, handler)); !evaluated) {
    return std::unexpected(evaluated.error());
  }
  table_.add(web_view.label(), event, target, id);
  return id;
}

Result<void> Events::emit_event(const WebViewDirectory& directory, std::string_view event, std::string_view payload) {
  return emit_filtered(directory, EventFilter::everyone(), event, payload);
}

Result<void> Events::emit_event_to(const WebViewDirectory& directory, const EventTarget& target, std::string_view event,
                                   std::string_view payload) {
  return emit_filtered(directory, EventFilter::to(target), event, payload);
}

Result<void> Events::emit_filtered(const WebViewDirectory& directory, const EventFilter& filter, std::string_view event,
                                   std::string_view payload) {
  // All emit paths end here, so this check covers names given by native callers as well as by
  // pages.
  if (!is_valid_event_name(event)) {
    return fail("only alphanumeric, '-', '/', ':', '_' permitted for event names: {}", event);
  }
  const auto web_views = directory.web_views();
  for (const auto& [web_view, ids] : table_.receivers(web_views, event, filter)) {
    // The first failed delivery ends the emission: web views earlier in the list have already been
    // given the event, later ones are not.
    if (auto delivered = deliver_to_web_view(*web_view, event, payload, ids); !delivered) return delivered;
  }
  return {};
}

}  // namespace quillora::bridge
