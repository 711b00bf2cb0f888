// Reading menu objects from a command's arguments: the options of "new", the "items" of
// "append", "prepend" and "insert" (pairs [rid, kind] naming existing objects, or descriptions
// of new items, see docs/menus.md), and making the new objects in the calling web view's table.
// Reading checks everything that can fail, so making cannot fail halfway through a list.
//
//   MenuCall menu_call{call, web_view, channels};
//   auto entries = read_items(menu_call, "items", *items);
//   if (!entries) return std::unexpected(entries.error());
//   for (auto& item : make_items(web_view, std::move(*entries), container->handler)) ...
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "bridge/channels.h"
#include "bridge/ports.h"
#include "shell/groups/menu_objects.h"
#include "shell/web_view.h"

namespace quillora::shell::menu {

// The call being read, with the web view whose table holds its objects.
struct MenuCall {
  const bridge::CommandInvocation& call;
  WebView& web_view;
  bridge::ChannelStore& channels;
};

struct ItemSpec;

// One element of an "items" list: an existing object, or a new item to make.
struct ItemEntry {
  std::shared_ptr<MenuObject> existing;
  std::unique_ptr<ItemSpec> spec;
};

// A new menu object as the page described it, read and checked.
struct ItemSpec {
  MenuKind kind = MenuKind::menu_item;
  std::optional<std::string> id;
  std::optional<std::string> text;
  bool enabled = true;
  std::optional<Accelerator> accelerator;
  bool checked = false;
  std::shared_ptr<const Image> icon;
  PredefinedItem predefined = PredefinedItem::separator;
  std::optional<bridge::DataChannel> handler;
  std::vector<ItemEntry> items;
};

// Reads the "options" of a new object of `kind` (absent or null: the defaults).
[[nodiscard]] Result<ItemSpec> read_options(const MenuCall& menu_call, MenuKind kind,
                                            const std::optional<nlohmann::json>& options);

// Reads the list `items` of the argument `argument`.
[[nodiscard]] Result<std::vector<ItemEntry>> read_items(const MenuCall& menu_call, std::string_view argument,
                                                        const nlohmann::json& items);

// The object named by `rid` in the web view's table, when its kind is `kind` and one of
// `allowed`: "The resource id {} is invalid." or "Unexpected menu kind" otherwise.
[[nodiscard]] Result<std::shared_ptr<MenuObject>> find_object(WebView& web_view, ResourceId rid, MenuKind kind,
                                                             std::initializer_list<MenuKind> allowed);

// Reads a pair [rid, kind] of the argument `argument` and finds the item it names.
[[nodiscard]] Result<std::shared_ptr<MenuObject>> read_item_pair(const MenuCall& menu_call,
                                                                std::string_view argument,
                                                                const nlohmann::json& pair);

// Whether a list of entries names `menu`, or an object that holds it, at any depth: new items
// described in the list count with the existing objects they are given.
[[nodiscard]] bool would_hold(const std::vector<ItemEntry>& entries, const MenuObject& menu);

// Reads an icon: the rid of an image in the web view's table, or null for none.
[[nodiscard]] Result<std::shared_ptr<const Image>> read_icon(const MenuCall& menu_call, std::string_view argument,
                                                            const std::optional<nlohmann::json>& icon);

// Makes the object of `spec` and the new items it holds, each kept in the web view's table. An
// item without a handler of its own reports to `inherited`, the handler of the menu it is made in.
[[nodiscard]] std::shared_ptr<MenuObject> make_object(WebView& web_view, ItemSpec spec,
                                                      const std::optional<bridge::DataChannel>& inherited);
// Makes the new items of a list, giving the objects in list order.
[[nodiscard]] std::vector<std::shared_ptr<MenuObject>> make_items(WebView& web_view, std::vector<ItemEntry> entries,
                                                                  const std::optional<bridge::DataChannel>& inherited);

// The usual menu of a desktop application: File, Edit, View, Window and Help, of predefined items.
[[nodiscard]] ItemSpec default_menu();

}  // namespace quillora::shell::menu
