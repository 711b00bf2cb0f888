#include "shell/groups/menu_objects.h"

#include <algorithm>
#include <array>
#include <utility>

#include <fmt/format.h>

#include "bridge/arguments.h"

namespace quillora::shell::menu {
namespace {

constexpr std::array<std::pair<MenuKind, std::string_view>, 6> kind_names{{
    {MenuKind::menu, "Menu"},
    {MenuKind::menu_item, "MenuItem"},
    {MenuKind::predefined, "Predefined"},
    {MenuKind::submenu, "Submenu"},
    {MenuKind::check, "Check"},
    {MenuKind::icon, "Icon"},
}};

struct PredefinedName {
  PredefinedItem item;
  std::string_view name;
  std::string_view text;  // "{}" stands for the application's name
};

constexpr std::array<PredefinedName, 18> predefined_names{{
    {PredefinedItem::separator, "Separator", ""},
    {PredefinedItem::copy, "Copy", "Copy"},
    {PredefinedItem::cut, "Cut", "Cut"},
    {PredefinedItem::paste, "Paste", "Paste"},
    {PredefinedItem::select_all, "SelectAll", "Select All"},
    {PredefinedItem::undo, "Undo", "Undo"},
    {PredefinedItem::redo, "Redo", "Redo"},
    {PredefinedItem::minimize, "Minimize", "Minimize"},
    {PredefinedItem::maximize, "Maximize", "Maximize"},
    {PredefinedItem::fullscreen, "Fullscreen", "Toggle Full Screen"},
    {PredefinedItem::close_window, "CloseWindow", "Close Window"},
    {PredefinedItem::quit, "Quit", "Quit {}"},
    {PredefinedItem::about, "About", "About {}"},
    {PredefinedItem::hide, "Hide", "Hide {}"},
    {PredefinedItem::hide_others, "HideOthers", "Hide Others"},
    {PredefinedItem::show_all, "ShowAll", "Show All"},
    {PredefinedItem::services, "Services", "Services"},
    {PredefinedItem::bring_all_to_front, "BringAllToFront", "Bring All to Front"},
}};

}  // namespace

std::string_view to_string(MenuKind kind) {
  return std::ranges::find(kind_names, kind, &std::pair<MenuKind, std::string_view>::first)->second;
}

Result<MenuKind> read_menu_kind(const nlohmann::json& value) {
  auto text = bridge::read_string(value);
  if (!text) return std::unexpected(text.error());
  for (const auto& [kind, name] : kind_names)
    if (name == *text) return kind;
  return fail("unknown variant `{}`, expected one of {}", *text,
              "`Menu`, `MenuItem`, `Predefined`, `Submenu`, `Check`, `Icon`");
}

Result<PredefinedItem> read_predefined_item(const nlohmann::json& value) {
  auto text = bridge::read_string(value);
  if (!text) return std::unexpected(text.error());
  for (const auto& entry : predefined_names)
    if (entry.name == *text) return entry.item;
  std::string names;
  for (const auto& entry : predefined_names) names += fmt::format("{}`{}`", names.empty() ? "" : ", ", entry.name);
  return fail("unknown variant `{}`, expected one of {}", *text, names);
}

std::string predefined_text(PredefinedItem item, std::string_view app_name) {
  const auto& entry = *std::ranges::find(predefined_names, item, &PredefinedName::item);
  return fmt::format(fmt::runtime(entry.text), app_name);
}

bool is_shown(PredefinedItem item) {
  switch (item) {
    case PredefinedItem::hide:
    case PredefinedItem::hide_others:
    case PredefinedItem::show_all:
    case PredefinedItem::services:
    case PredefinedItem::bring_all_to_front: return false;
    default: return true;
  }
}

Result<Accelerator> parse_accelerator(std::string_view text) {
  const std::string owned(text);
  Accelerator accelerator;
  gtk_accelerator_parse(owned.c_str(), &accelerator.key, &accelerator.modifiers);
  if (accelerator.key == 0)
    return fail("menu error: `{}` is no accelerator: write it as GTK does, for example <Control>q or <Shift>F5", text);
  return accelerator;
}

bool MenuObject::holds(const MenuObject& other) const {
  if (this == &other) return true;
  return std::ranges::any_of(items, [&](const auto& item) { return item->holds(other); });
}

nlohmann::json MenuObject::pair() const { return nlohmann::json::array({rid, id}); }

nlohmann::json MenuObject::triple() const { return nlohmann::json::array({rid, id, to_string(kind)}); }

}  // namespace quillora::shell::menu
