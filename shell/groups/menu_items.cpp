#include "shell/groups/menu_items.h"

#include <algorithm>
#include <array>
#include <utility>

#include "bridge/arguments.h"
#include "shell/application.h"

namespace quillora::shell::menu {
namespace {

using nlohmann::json;

std::unexpected<Error> bad_argument(const MenuCall& menu_call, std::string_view argument, std::string_view detail) {
  return std::unexpected(bridge::argument_error(menu_call.call, argument, detail));
}

// The member `name` of a description, or null when it is absent or null.
const json* member(const json& object, std::string_view name) {
  const auto found = object.find(name);
  return found == object.end() || found->is_null() ? nullptr : &*found;
}

bool takes_accelerator(MenuKind kind) {
  return kind == MenuKind::menu_item || kind == MenuKind::check || kind == MenuKind::icon ||
         kind == MenuKind::predefined;
}

// Reads the members of a description, or of the options of "new", into `spec`, whose kind is
// set. Members that the kind has no use for are passed over.
Result<void> read_members(const MenuCall& menu_call, std::string_view argument, const json& object, ItemSpec& spec) {
  if (!object.is_object()) return bad_argument(menu_call, argument, bridge::invalid_type(object, "a map"));
  const auto bad = [&](std::string_view detail) { return bad_argument(menu_call, argument, detail); };
  const auto read_text = [&](std::string_view name, std::optional<std::string>& into) -> Result<void> {
    const json* value = member(object, name);
    if (!value) return {};
    if (!value->is_string()) return bad(bridge::invalid_type(*value, "a string"));
    into = value->get<std::string>();
    return {};
  };
  const auto read_bool = [&](std::string_view name, bool& into) -> Result<void> {
    const json* value = member(object, name);
    if (!value) return {};
    if (!value->is_boolean()) return bad(bridge::invalid_type(*value, "a boolean"));
    into = value->get<bool>();
    return {};
  };

  if (auto read = read_text("id", spec.id); !read) return read;
  if (spec.kind != MenuKind::menu) {
    if (auto read = read_text("text", spec.text); !read) return read;
    if (auto read = read_bool("enabled", spec.enabled); !read) return read;
  }
  if (takes_accelerator(spec.kind)) {
    std::optional<std::string> accelerator;
    if (auto read = read_text("accelerator", accelerator); !read) return read;
    if (accelerator) {
      auto parsed = parse_accelerator(*accelerator);
      if (!parsed) return std::unexpected(parsed.error());
      spec.accelerator = *parsed;
    }
  }
  if (spec.kind == MenuKind::check)
    if (auto read = read_bool("checked", spec.checked); !read) return read;
  if (spec.kind == MenuKind::icon) {
    const json* icon = member(object, "icon");
    auto image = read_icon(menu_call, argument, icon ? std::optional<json>(*icon) : std::nullopt);
    if (!image) return std::unexpected(image.error());
    spec.icon = std::move(*image);
  }
  if (spec.kind == MenuKind::predefined) {
    const json* item = member(object, "item");
    if (!item) return bad("missing field `item`");
    auto predefined = read_predefined_item(*item);
    if (!predefined) return bad(predefined.error().message);
    spec.predefined = *predefined;
  }
  if (spec.kind == MenuKind::menu || spec.kind == MenuKind::submenu) {
    if (const json* items = member(object, "items")) {
      auto entries = read_items(menu_call, argument, *items);
      if (!entries) return std::unexpected(entries.error());
      spec.items = std::move(*entries);
    }
  }
  return {};
}

// The kind of a described item, told by its members: "item" names a predefined item, "items"
// makes a submenu, "checked" a check item, "icon" an icon item; anything else is a plain item.
MenuKind described_kind(const json& description) {
  if (description.contains("item")) return MenuKind::predefined;
  if (description.contains("items")) return MenuKind::submenu;
  if (description.contains("checked")) return MenuKind::check;
  if (description.contains("icon")) return MenuKind::icon;
  return MenuKind::menu_item;
}

Result<ItemEntry> read_entry(const MenuCall& menu_call, std::string_view argument, const json& element) {
  if (element.is_array()) {
    auto item = read_item_pair(menu_call, argument, element);
    if (!item) return std::unexpected(item.error());
    return ItemEntry{std::move(*item), nullptr};
  }
  if (!element.is_object())
    return bad_argument(menu_call, argument,
                        bridge::invalid_type(element, "a pair [rid, kind] or the description of a new item"));
  auto spec = std::make_unique<ItemSpec>();
  spec->kind = described_kind(element);
  if (auto read = read_members(menu_call, argument, element, *spec); !read) return std::unexpected(read.error());
  if (const json* handler = member(element, "handler")) {
    auto id = bridge::parse_channel_value(*handler);
    if (!id) {
      if (id.error().first == bridge::ChannelValueError::not_a_string)
        return bad_argument(menu_call, argument, id.error().second.message);
      return std::unexpected(id.error().second);
    }
    spec->handler.emplace(*id, menu_call.call.web_view, menu_call.channels);
  }
  return ItemEntry{nullptr, std::move(spec)};
}

void add_to_table(WebView& web_view, MenuObject& object, const std::shared_ptr<MenuObject>& shared) {
  object.owner = web_view.weak_from_this();
  object.rid = web_view.resources().add(shared);
  if (object.id.empty()) object.id = std::to_string(object.rid);
}

ItemSpec predefined(PredefinedItem item) {
  ItemSpec spec;
  spec.kind = MenuKind::predefined;
  spec.predefined = item;
  return spec;
}

ItemSpec submenu(std::string text, std::initializer_list<PredefinedItem> items) {
  ItemSpec spec;
  spec.kind = MenuKind::submenu;
  spec.text = std::move(text);
  for (const auto item : items) spec.items.push_back({nullptr, std::make_unique<ItemSpec>(predefined(item))});
  return spec;
}

}  // namespace

Result<ItemSpec> read_options(const MenuCall& menu_call, MenuKind kind, const std::optional<json>& options) {
  ItemSpec spec;
  spec.kind = kind;
  if (auto read = read_members(menu_call, "options", options.value_or(json::object()), spec); !read)
    return std::unexpected(read.error());
  return spec;
}

Result<std::vector<ItemEntry>> read_items(const MenuCall& menu_call, std::string_view argument, const json& items) {
  if (!items.is_array()) return bad_argument(menu_call, argument, bridge::invalid_type(items, "a sequence"));
  std::vector<ItemEntry> entries;
  for (const auto& element : items) {
    auto entry = read_entry(menu_call, argument, element);
    if (!entry) return std::unexpected(entry.error());
    entries.push_back(std::move(*entry));
  }
  return entries;
}

Result<std::shared_ptr<MenuObject>> find_object(WebView& web_view, ResourceId rid, MenuKind kind,
                                               std::initializer_list<MenuKind> allowed) {
  auto object = web_view.resources().get<MenuObject>(rid);
  if (!object) return std::unexpected(object.error());
  if ((*object)->kind != kind || std::ranges::find(allowed, kind) == allowed.end()) return fail("Unexpected menu kind");
  return object;
}

Result<std::shared_ptr<MenuObject>> read_item_pair(const MenuCall& menu_call, std::string_view argument,
                                                  const json& pair) {
  if (!pair.is_array() || pair.size() != 2)
    return bad_argument(menu_call, argument, bridge::invalid_type(pair, "a pair [rid, kind]"));
  auto rid = bridge::read_u32(pair[0]);
  if (!rid) return bad_argument(menu_call, argument, rid.error().message);
  auto kind = read_menu_kind(pair[1]);
  if (!kind) return bad_argument(menu_call, argument, kind.error().message);
  return find_object(menu_call.web_view, *rid, *kind,
                     {MenuKind::menu_item, MenuKind::predefined, MenuKind::submenu, MenuKind::check, MenuKind::icon});
}

bool would_hold(const std::vector<ItemEntry>& entries, const MenuObject& menu) {
  return std::ranges::any_of(entries, [&](const ItemEntry& entry) {
    return entry.existing ? entry.existing->holds(menu) : would_hold(entry.spec->items, menu);
  });
}

Result<std::shared_ptr<const Image>> read_icon(const MenuCall& menu_call, std::string_view argument,
                                              const std::optional<json>& icon) {
  if (!icon) return nullptr;
  auto rid = bridge::read_u32(*icon);
  if (!rid) return bad_argument(menu_call, argument, rid.error().message);
  auto image = menu_call.web_view.resources().get<Image>(*rid);
  if (!image) return std::unexpected(image.error());
  return std::shared_ptr<const Image>(std::move(*image));
}

std::shared_ptr<MenuObject> make_object(WebView& web_view, ItemSpec spec,
                                        const std::optional<bridge::DataChannel>& inherited) {
  auto object = std::make_shared<MenuObject>(spec.kind);
  object->id = spec.id.value_or("");
  object->handler = spec.handler ? std::move(spec.handler) : inherited;
  object->text = spec.kind == MenuKind::predefined && !spec.text
                     ? predefined_text(spec.predefined, web_view.application().context().package.name)
                     : spec.text.value_or("");
  object->enabled = spec.enabled;
  object->accelerator = spec.accelerator;
  object->checked = spec.checked;
  object->icon = std::move(spec.icon);
  object->predefined = spec.predefined;
  add_to_table(web_view, *object, object);
  object->items = make_items(web_view, std::move(spec.items), object->handler);
  return object;
}

std::vector<std::shared_ptr<MenuObject>> make_items(WebView& web_view, std::vector<ItemEntry> entries,
                                                    const std::optional<bridge::DataChannel>& inherited) {
  std::vector<std::shared_ptr<MenuObject>> objects;
  for (auto& entry : entries)
    objects.push_back(entry.existing ? std::move(entry.existing)
                                     : make_object(web_view, std::move(*entry.spec), inherited));
  return objects;
}

ItemSpec default_menu() {
  using enum PredefinedItem;
  ItemSpec menu;
  menu.kind = MenuKind::menu;
  std::array parts{submenu("File", {close_window, separator, quit}),
                   submenu("Edit", {undo, redo, separator, cut, copy, paste, separator, select_all}),
                   submenu("View", {fullscreen}), submenu("Window", {minimize, maximize, separator, close_window}),
                   submenu("Help", {about})};
  for (auto& part : parts) menu.items.push_back({nullptr, std::make_unique<ItemSpec>(std::move(part))});
  return menu;
}

}  // namespace quillora::shell::menu
