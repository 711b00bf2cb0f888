/*
 * Serves the menu commands of a page. MenuGroup::handle finds the command in a table and bundles
 * the call, its web view, the channels and the shared state in a Call. Most commands run at once:
 * they read their arguments, look up a MenuObject in the web view's resources, change it and then
 * tell the widget side through item_changed or items_changed. The commands that show a menu are
 * split in two: a worker reads the arguments and returns a MainWork, which the main thread runs to
 * produce the answer.
 */
#include "shell/groups/menu_group.h"

#include <algorithm>
#include <functional>
#include <string_view>

#include "bridge/arguments.h"
#include "shell/application.h"
#include "shell/groups/group_support.h"
#include "shell/groups/menu_items.h"
#include "shell/groups/menu_widgets.h"
#include "shell/window.h"

namespace quillora::shell {
namespace {

using nlohmann::json;
using menu::MenuKind;
using menu::MenuObject;

// The kinds whose items can be listed and changed. A submenu counts here and among the item kinds,
// since it holds items and is one itself.
constexpr std::initializer_list<MenuKind> containers{MenuKind::menu, MenuKind::submenu};
// Every kind but Menu: the objects that show a text.
constexpr std::initializer_list<MenuKind> item_kinds{MenuKind::menu_item, MenuKind::predefined, MenuKind::submenu,
                                                     MenuKind::check, MenuKind::icon};
// Submenu is left out, so set_accelerator refuses it although its text can be set.
constexpr std::initializer_list<MenuKind> items_with_accelerator{MenuKind::menu_item, MenuKind::predefined,
                                                                 MenuKind::check, MenuKind::icon};

// The menu last set as the application's menu, kept across calls (main thread only).
struct MenuState {
  // Weak, so this record does not keep a menu alive; once the menu is gone, lock gives null and no
  // replaced menu is reported.
  std::weak_ptr<MenuObject> app_menu;
};

// One command call being served.
struct Call {
  // The reference members borrow from whoever serves the call. Work that runs later must not
  // capture the Call itself, only what it copies or moves out of it, or references to things that
  // outlive it.
  bridge::CommandInvocation& call;
  std::shared_ptr<WebView> web_view;
  bridge::ChannelStore& channels;
  MenuState& state;

  [[nodiscard]] menu::MenuCall menu_call() const { return {call, *web_view, channels}; }
};

// GTK work of an asynchronous command, run on the main thread.
using MainWork = std::move_only_function<Result<json>()>;

// Carries the error of a Result of one type into a function returning a Result of another.
template <typename T>
std::unexpected<Error> failure(const Result<T>& result) {
  return std::unexpected(result.error());
}

Result<MenuKind> kind_argument(const Call& c) {
  auto value = bridge::required_argument(c.call, "kind");
  if (!value) return failure(value);
  auto kind = menu::read_menu_kind(*value);
  // The reader's message knows nothing of the argument, so it is wrapped again to name "kind".
  if (!kind) return std::unexpected(bridge::argument_error(c.call, "kind", kind.error().message));
  return kind;
}

Result<bool> bool_argument(const Call& c, std::string_view name) {
  auto value = bridge::required_argument(c.call, name);
  if (!value) return failure(value);
  if (!value->is_boolean())
    return std::unexpected(bridge::argument_error(c.call, name, bridge::invalid_type(*value, "a boolean")));
  return value->get<bool>();
}

// An object as the arguments "rid" and "kind" name it, read before it is looked up.
struct Named {
  ResourceId rid = 0;
  MenuKind kind = MenuKind::menu;
};

// Kept apart from the lookup so that commands can read their remaining arguments first; a
// malformed argument is then reported before a missing object.
Result<Named> named_argument(const Call& c) {
  auto rid = bridge::u32_argument(c.call, "rid");
  if (!rid) return failure(rid);
  auto kind = kind_argument(c);
  if (!kind) return failure(kind);
  return Named{*rid, *kind};
}

// The object named, which must be one of `allowed`.
Result<std::shared_ptr<MenuObject>> find(const Call& c, Result<Named> named, std::initializer_list<MenuKind> allowed) {
  // Taking a Result lets callers nest named_argument directly: its error passes through unchanged.
  if (!named) return failure(named);
  return menu::find_object(*c.web_view, named->rid, named->kind, allowed);
}

// The object named by "rid" alone, which must be of `kind`.
Result<std::shared_ptr<MenuObject>> find(const Call& c, Result<ResourceId> rid, MenuKind kind) {
  if (!rid) return failure(rid);
  auto object = c.web_view->resources().get<MenuObject>(*rid);
  if (!object) return failure(object);
  // The table lookup settles only that the resource is a MenuObject; without this test is_checked
  // would answer for a submenu too.
  if ((*object)->kind != kind) return fail("Unexpected menu kind");
  return object;
}

Result<ResourceId> rid_argument(const Call& c) { return bridge::u32_argument(c.call, "rid"); }

// The pair of a menu that a command replaced, for the web view `caller`: null when there was
// none, or when it was another web view's.
json replaced_pair(const std::shared_ptr<MenuObject>& object, const WebView& caller) {
  return object && object->is_owned_by(caller) ? object->pair() : json(nullptr);
}

// The label of the window named by the argument "window": the caller's own when it is absent,
// null or empty.
Result<std::string> window_argument(const Call& c) {
  auto label = bridge::optional_string_argument(c.call, "window");
  if (!label) return failure(label);
  // The absent case is tested first, as the text may only be looked at when there is one.
  if (!*label || (*label)->empty()) return c.web_view->window_label();
  return std::move(**label);
}

// --- Making menus ---

Result<json> new_object(Call& c) {
  auto kind = kind_argument(c);
  if (!kind) return failure(kind);
  auto options = bridge::optional_argument(c.call, "options");
  if (!options) return failure(options);
  auto handler = bridge::parse_channel_argument(c.call, "handler", c.channels);
  if (!handler) return failure(handler);
  auto spec = menu::read_options(c.menu_call(), *kind, *options);
  if (!spec) return failure(spec);
  // The handler is parsed before the options, so a bad channel fails the call before any item is
  // read, and it joins the spec just before the object is made.
  spec->handler = std::move(*handler);
  return menu::make_object(*c.web_view, std::move(*spec), std::nullopt)->pair();
}

// Reads no arguments; the new menu belongs to the calling web view.
Result<json> create_default(Call& c) {
  return menu::make_object(*c.web_view, menu::default_menu(), std::nullopt)->pair();
}

// Inserts the items of the argument "items" into the named menu: at the argument "position" for
// "insert", else at the start or the end.
enum class Where { start, end, position };

Result<json> add_items(Call& c, Where where) {
  auto named = named_argument(c);
  if (!named) return failure(named);
  auto items = bridge::required_argument(c.call, "items");
  if (!items) return failure(items);
  std::optional<std::uint32_t> position;
  // Only "insert" needs a position; append and prepend neither read nor require one.
  if (where == Where::position) {
    auto read = bridge::u32_argument(c.call, "position");
    if (!read) return failure(read);
    position = *read;
  }
  auto container = find(c, named, containers);
  if (!container) return failure(container);
  auto entries = menu::read_items(c.menu_call(), "items", *items);
  if (!entries) return failure(entries);
  // This local shares its name with the namespace, but a name before "::" is looked up among
  // namespaces and types only, so the menu:: calls below still reach the namespace.
  MenuObject& menu = **container;
  const std::size_t at = where == Where::start ? 0 : where == Where::end ? menu.items.size() : *position;
  // A position equal to the size is allowed and means the end: with 3 items, 3 appends and 4 is
  // refused.
  if (at > menu.items.size())
    return fail("menu error: position {} is past the end of the menu, which holds {} items", at, menu.items.size());
  // A menu inside itself would send find_by_id, which descends into every item, round without end.
  // Like the position, this is checked before the objects are made and the list is touched.
  if (menu::would_hold(*entries, menu)) return fail("menu error: a menu cannot hold itself");
  auto made = menu::make_items(*c.web_view, std::move(*entries), menu.handler);
  // The new items keep their order: X and Y inserted at 1 into A, B give A, X, Y, B.
  menu.items.insert(menu.items.begin() + static_cast<std::ptrdiff_t>(at), made.begin(), made.end());
  // Called after the list is changed, since the function gets only the menu and has to find the
  // new items in it.
  menu::items_changed(menu);
  return nullptr;
}

Result<json> append(Call& c) { return add_items(c, Where::end); }
Result<json> prepend(Call& c) { return add_items(c, Where::start); }
Result<json> insert(Call& c) { return add_items(c, Where::position); }

Result<json> remove(Call& c) {
  auto named = named_argument(c);
  if (!named) return failure(named);
  auto pair = bridge::required_argument(c.call, "item");
  if (!pair) return failure(pair);
  auto container = find(c, named, containers);
  if (!container) return failure(container);
  auto item = menu::read_item_pair(c.menu_call(), "item", *pair);
  if (!item) return failure(item);
  auto& items = (*container)->items;
  // Compares shared pointers, so it looks for the very same object and not for an equal id or
  // text. Only the menu's direct items are searched, and if one is listed twice the first entry
  // goes.
  const auto found = std::ranges::find(items, *item);
  if (found == items.end())
    return fail("menu error: the item {} is not in the menu {}", (*item)->rid, (*container)->rid);
  items.erase(found);
  menu::items_changed(**container);
  return nullptr;
}

Result<json> remove_at(Call& c) {
  auto named = named_argument(c);
  if (!named) return failure(named);
  auto position = bridge::u32_argument(c.call, "position");
  if (!position) return failure(position);
  auto container = find(c, named, containers);
  if (!container) return failure(container);
  auto& items = (*container)->items;
  // A position past the end is no error here, unlike in insert: with 2 items, position 2 answers
  // null and changes nothing.
  if (*position >= items.size()) return nullptr;
  // A copy of the pointer, not a reference, because erase destroys the list's own entry and triple
  // is still to be called.
  const auto removed = items[*position];
  items.erase(items.begin() + *position);
  menu::items_changed(**container);
  return removed->triple();
}

// Lists the direct items only, in menu order; a submenu appears as one entry without its contents.
Result<json> items(Call& c) {
  auto container = find(c, named_argument(c), containers);
  if (!container) return failure(container);
  json triples = json::array();
  for (const auto& item : (*container)->items) triples.push_back(item->triple());
  return triples;
}

// The first item with the menu id `id`, in the menu or in its submenus, depth first.
std::shared_ptr<MenuObject> find_by_id(const MenuObject& menu, std::string_view id) {
  for (const auto& item : menu.items) {
    if (item->id == id) return item;
    // An item's own submenu is searched before its next sibling, so of two equal ids the one
    // nested in an earlier submenu wins over a later item of the outer menu. The id of the
    // starting menu itself is not compared.
    if (auto found = find_by_id(*item, id)) return found;
  }
  return nullptr;
}

Result<json> get(Call& c) {
  auto named = named_argument(c);
  if (!named) return failure(named);
  auto id = bridge::string_argument(c.call, "id");
  if (!id) return failure(id);
  auto container = find(c, named, containers);
  if (!container) return failure(container);
  const auto found = find_by_id(**container, *id);
  // An id that is not found answers null rather than an error.
  return found ? found->triple() : json(nullptr);
}

// --- An item's text and state ---

// Reads the named item and the value argument of a setter, then looks the item up, changes it
// with `change` and shows the change.
template <typename Value, typename Read, typename Change>
Result<json> set(Call& c, Result<Named> named, std::initializer_list<MenuKind> allowed, Read read, Change change) {
  if (!named) return failure(named);
  // Reading is passed in as a function so that it runs after the check of "rid" and "kind" and
  // before the lookup, which fixes the order in which errors are reported.
  Result<Value> value = read();
  if (!value) return failure(value);
  auto item = find(c, named, allowed);
  if (!item) return failure(item);
  // A change that fails ends the call here, before the widgets are told of anything.
  if (auto changed = change(**item, std::move(*value)); !changed) return failure(changed);
  menu::item_changed(**item);
  return nullptr;
}

Result<json> text(Call& c) {
  auto item = find(c, named_argument(c), item_kinds);
  if (!item) return failure(item);
  return (*item)->text;
}

Result<json> set_text(Call& c) {
  return set<std::string>(
      c, named_argument(c), item_kinds, [&] { return bridge::string_argument(c.call, "text"); },
      [](MenuObject& item, std::string text) -> Result<void> {
        item.text = std::move(text);
        return {};
      });
}

Result<json> is_enabled(Call& c) {
  auto item = find(c, named_argument(c), item_kinds);
  if (!item) return failure(item);
  return (*item)->enabled;
}

Result<json> set_enabled(Call& c) {
  return set<bool>(
      c, named_argument(c), item_kinds, [&] { return bool_argument(c, "enabled"); },
      [](MenuObject& item, bool enabled) -> Result<void> {
        item.enabled = enabled;
        return {};
      });
}

Result<json> set_accelerator(Call& c) {
  // Two levels of absence: the Result fails when the argument is malformed, while an empty
  // optional inside it is a valid request to remove the accelerator.
  return set<std::optional<std::string>>(
      c, named_argument(c), items_with_accelerator,
      [&] { return bridge::optional_string_argument(c.call, "accelerator"); },
      [](MenuObject& item, std::optional<std::string> text) -> Result<void> {
        if (!text) {
          item.accelerator.reset();
          return {};
        }
        // Parsed before it is assigned, so an unreadable text leaves the item's present
        // accelerator in place.
        auto parsed = menu::parse_accelerator(*text);
        if (!parsed) return failure(parsed);
        item.accelerator = *parsed;
        return {};
      });
}

Result<json> is_checked(Call& c) {
  auto item = find(c, rid_argument(c), MenuKind::check);
  if (!item) return failure(item);
  return (*item)->checked;
}

// Follows the same order as set, but by hand: this command gets no "kind" argument, so the lookup
// by rid alone is used.
Result<json> set_checked(Call& c) {
  auto rid = rid_argument(c);
  if (!rid) return failure(rid);
  auto checked = bool_argument(c, "checked");
  if (!checked) return failure(checked);
  auto item = find(c, rid, MenuKind::check);
  if (!item) return failure(item);
  (*item)->checked = *checked;
  menu::item_changed(**item);
  return nullptr;
}

Result<json> set_icon(Call& c) {
  auto named = named_argument(c);
  if (!named) return failure(named);
  auto icon = bridge::optional_argument(c.call, "icon");
  if (!icon) return failure(icon);
  auto item = find(c, named, {MenuKind::icon});
  if (!item) return failure(item);
  // Unlike in the other setters, the value is decoded after the lookup, so a wrong item is
  // reported before a bad icon.
  auto image = menu::read_icon(c.menu_call(), "icon", *icon);
  if (!image) return failure(image);
  (*item)->icon = std::move(*image);
  menu::item_changed(**item);
  return nullptr;
}

// Menus of another desktop's application menu; there is none here.
Result<json> other_desktop_menu(Call& c) {
  // The rid is read only to refuse a malformed call; it is never looked up, so a number that names
  // nothing also answers null.
  auto rid = rid_argument(c);
  if (!rid) return failure(rid);
  return nullptr;
}

// --- Showing menus (asynchronous: read on a worker, shown on the main thread) ---

Result<std::optional<menu::WebViewPoint>> point_argument(const Call& c) {
  auto value = bridge::optional_argument(c.call, "at");
  if (!value) return failure(value);
  // Without "at" the result is a success holding no point, which popup passes on as it is.
  if (!*value) return std::optional<menu::WebViewPoint>();
  const json& at = **value;
  const auto number = [&](const char* name) -> Result<double> {
    if (!at.is_object()) return fail("{}", bridge::invalid_type(at, "a position {\"x\": number, \"y\": number}"));
    const auto found = at.find(name);
    if (found == at.end()) return fail("missing field `{}`", name);
    if (!found->is_number()) return fail("{}", bridge::invalid_type(*found, "a number"));
    return found->get<double>();
  };
  auto x = number("x");
  // If x failed, its error is carried over into y, so the single test below covers both. For {"x":
  // 10} the error is the missing field `y`; for an empty object it is `x`.
  auto y = x ? number("y") : x;
  if (!y) return std::unexpected(bridge::argument_error(c.call, "at", y.error().message));
  return std::optional<menu::WebViewPoint>(menu::WebViewPoint{*x, *y});
}

Result<MainWork> popup(Call& c) {
  auto named = named_argument(c);
  if (!named) return failure(named);
  auto label = window_argument(c);
  if (!label) return failure(label);
  auto at = point_argument(c);
  if (!at) return failure(at);
  auto menu = find(c, named, containers);
  if (!menu) return failure(menu);
  // The closure owns the menu and the label, because the Call is gone by the time the main thread
  // runs it.
  return [&app = c.web_view->application(), menu = std::move(*menu), label = std::move(*label),
          at = *at]() -> Result<json> {
    // Looked up by label only now, on the main thread, since the window may have closed after the
    // worker read the call.
    const auto window = app.find_window(label);
    if (!window) return fail("window not found");
    if (auto shown = menu::popup(app, *window, menu, at); !shown) return failure(shown);
    return nullptr;
  };
}

Result<MainWork> set_as_window_menu(Call& c) {
  auto rid = rid_argument(c);
  if (!rid) return failure(rid);
  auto label = window_argument(c);
  if (!label) return failure(label);
  auto menu = find(c, rid, MenuKind::menu);
  if (!menu) return failure(menu);
  // The caller is held by shared pointer because replaced_pair needs it when the work runs,
  // perhaps after the page's web view was closed.
  return [&app = c.web_view->application(), caller = c.web_view, menu = std::move(*menu),
          label = std::move(*label)]() -> Result<json> {
    const auto window = app.find_window(label);
    if (!window) return fail("window not found");
    return replaced_pair(menu::show_as_window_menu(app, *window, menu), *caller);
  };
}

// On this desktop the application's menu is the menu bar of every window.
Result<MainWork> set_as_app_menu(Call& c) {
  auto menu = find(c, rid_argument(c), MenuKind::menu);
  if (!menu) return failure(menu);
  // The state is captured by reference but not touched on the worker; it refers to the group's own
  // member, not to the Call.
  return [&app = c.web_view->application(), &state = c.state, caller = c.web_view,
          menu = std::move(*menu)]() -> Result<json> {
    // What each window showed before is ignored: the answer concerns only the previous application
    // menu.
    for (const auto& window : app.windows()) (void)menu::show_as_window_menu(app, *window, menu);
    // Stores the new menu and takes the old one in one step. The first call finds nothing and
    // answers null; setting the same menu twice from its own web view answers with that menu's
    // pair.
    return replaced_pair(std::exchange(state.app_menu, menu).lock(), *caller);
  };
}

// Each entry sets exactly one of the two functions. handle tests `now` and otherwise calls `shown`
// without a check, so an entry with neither would call a null pointer.
struct Command {
  std::string_view name;
  Result<json> (*now)(Call&) = nullptr;
  Result<MainWork> (*shown)(Call&) = nullptr;
};

constexpr Command commands[] = {
    {"new", new_object},
    {"append", append},
    {"prepend", prepend},
    {"insert", insert},
    {"remove", remove},
    {"remove_at", remove_at},
    {"items", items},
    {"get", get},
    {"popup", nullptr, popup},
    {"create_default", create_default},
    {"set_as_app_menu", nullptr, set_as_app_menu},
    {"set_as_window_menu", nullptr, set_as_window_menu},
    {"text", text},
    {"set_text", set_text},
    {"is_enabled", is_enabled},
    {"set_enabled", set_enabled},
    {"set_accelerator", set_accelerator},
    {"is_checked", is_checked},
    {"set_checked", set_checked},
    {"set_icon", set_icon},
    {"set_as_windows_menu_for_nsapp", other_desktop_menu},
    {"set_as_help_menu_for_nsapp", other_desktop_menu},
};

// Takes the responder alone, not the call, since the main-thread half of a command has only that
// left. It is moved from, so it serves for one answer.
void answer(bridge::Responder& responder, const Result<json>& result) {
  std::move(responder).respond(result ? bridge::CommandReply::json_value(*result)
                                      : bridge::CommandReply::error_text(result.error().message));
}

// Holds the one MenuState that its calls share. It borrows the channel store and the poster, which
// must outlive it, and the work it spawns refers back to the group through `this`.
class MenuGroup final : public bridge::CommandGroup {
 public:
  MenuGroup(bridge::ChannelStore& channels, bridge::Poster& poster) : channels_(channels), poster_(poster) {}

  [[nodiscard]] std::string_view name() const override { return "menu"; }

  [[nodiscard]] bool handle(bridge::CommandInvocation& call) override {
    const auto command = std::ranges::find(commands, call.command, &Command::name);
    if (command == std::end(commands)) return false;
    auto web_view = std::dynamic_pointer_cast<WebView>(call.web_view);
    if (!web_view) {
      // The command is known, so the call is answered with an error and counted as handled instead
      // of being offered elsewhere.
      bridge::answer_error_text(call, "menu error: this web view keeps no menus");
      return true;
    }
    if (command->now) {
      Call c{call, std::move(web_view), channels_, state_};
      answer(call.responder, command->now(c));
      return true;
    }
    // The call is moved into the worker's closure, so after true is returned for such a command
    // the caller's invocation is emptied and must not be used.
    poster_.spawn([this, shown = command->shown, call = std::move(call), web_view = std::move(web_view)]() mutable {
      Call c{call, web_view, channels_, state_};
      auto work = shown(c);
      // A failed reading is answered from the worker straight away; the main thread is involved
      // only when there is a menu to show.
      if (!work) return answer(call.responder, failure(work));
      // Only the work and the responder travel on; the Call and the invocation end with the
      // worker's closure.
      poster_.run_on_main([work = std::move(*work), responder = std::move(call.responder)]() mutable {
        answer(responder, work());
      });
    });
    return true;
  }

 private:
  bridge::ChannelStore& channels_;
  bridge::Poster& poster_;
  MenuState state_;  // read and changed on the main thread only
};

// Passes no script to GroupPlugin, so the menu group adds none to the page.
class MenuPlugin final : public GroupPlugin {
 public:
  explicit MenuPlugin(bridge::Bridge& bridge)
      : GroupPlugin("menu", std::make_unique<MenuGroup>(bridge.channels(), bridge.poster())) {}
  bool on_event(Application&, const RunEvent&) override { return true; }
};

}  // namespace

std::unique_ptr<GroupPlugin> menu_plugin(bridge::Bridge& bridge) { return std::make_unique<MenuPlugin>(bridge); }

}  // namespace quillora::shell
