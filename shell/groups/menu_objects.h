// The page's menus and menu items, kept in the resource table of the web view that made them: a
// menu object's kind, its menu id, its text and state, the items of a menu or submenu, the
// channel that hears its activations, and the GTK widgets built from it now. Menu objects are
// read and changed on the main thread only.
//
//   auto object = std::make_shared<MenuObject>(MenuKind::check);
//   object->text = "Word wrap";
//   const ResourceId rid = web_view.resources().add(object);
//   object->rid = rid;   // before anything else sees it
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <gtk/gtk.h>
#include <nlohmann/json.hpp>

#include "bridge/channels.h"
#include "shell/groups/image_resource.h"
#include "shell/resource_table.h"
#include "standards/base/result.h"

namespace quillora::shell::menu {

// The kinds of menu object, named on the page "Menu", "MenuItem", "Predefined", "Submenu",
// "Check" and "Icon".
enum class MenuKind { menu, menu_item, predefined, submenu, check, icon };

[[nodiscard]] std::string_view to_string(MenuKind kind);
// Reads a kind from the page; the error is the JSON reader's message.
[[nodiscard]] Result<MenuKind> read_menu_kind(const nlohmann::json& value);

// The items the menu system knows how to do itself. The last five belong to other desktops: they
// are accepted, and never shown here.
enum class PredefinedItem {
  separator, copy, cut, paste, select_all, undo, redo, minimize, maximize, fullscreen, close_window, quit, about,
  hide, hide_others, show_all, services, bring_all_to_front
};

// Reads a predefined item's name ("Copy", "SelectAll", ...); the error is the reader's message.
[[nodiscard]] Result<PredefinedItem> read_predefined_item(const nlohmann::json& value);
// The text a predefined item shows unless the page gives one; `app_name` names the application.
[[nodiscard]] std::string predefined_text(PredefinedItem item, std::string_view app_name);
// Whether the item is shown on this desktop.
[[nodiscard]] bool is_shown(PredefinedItem item);

// A key with its modifiers, parsed from GTK's accelerator syntax ("<Control>q", "<Shift>F5").
struct Accelerator {
  guint key = 0;
  GdkModifierType modifiers{};
};
// Parses `text`; fails with "menu error: ..." for a text that names no key.
[[nodiscard]] Result<Accelerator> parse_accelerator(std::string_view text);

class MenuObject final : public Resource {
 public:
  explicit MenuObject(MenuKind kind) : kind(kind) {}

  // Menus and submenus hold items; the others are items.
  [[nodiscard]] bool is_container() const { return kind == MenuKind::menu || kind == MenuKind::submenu; }
  // Whether `other` is this object or held by it, at any depth.
  [[nodiscard]] bool holds(const MenuObject& other) const;
  // The [rid, menu id] pair and the [rid, menu id, kind] triple that the page receives.
  [[nodiscard]] nlohmann::json pair() const;
  [[nodiscard]] nlohmann::json triple() const;
  [[nodiscard]] bool is_owned_by(const bridge::WebViewPort& web_view) const { return owner.lock().get() == &web_view; }

  const MenuKind kind;
  // The web view whose table it was made in: the only one it is ever named to.
  std::weak_ptr<const bridge::WebViewPort> owner;
  ResourceId rid = 0;
  std::string id;  // the menu id: the page's own, else the rid in decimal
  // Hears every activation of the object; none for objects made without one.
  std::optional<bridge::DataChannel> handler;

  std::string text;
  bool enabled = true;
  std::optional<Accelerator> accelerator;
  bool checked = false;                       // check items
  std::shared_ptr<const Image> icon;          // icon items; null shows none
  PredefinedItem predefined = PredefinedItem::separator;  // predefined items
  std::vector<std::shared_ptr<MenuObject>> items;          // menus and submenus

  // What is built from the object now: the menu items that show it, and for a menu or submenu
  // the menu shells that list its items. Each leaves its list when destroyed.
  std::vector<GtkWidget*> widgets;
  std::vector<GtkWidget*> shells;
  // Set while the shell changes a check item's widgets itself, so that is no activation.
  bool syncing = false;
};

}  // namespace quillora::shell::menu
