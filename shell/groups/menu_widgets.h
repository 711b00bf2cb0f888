// GTK menus built from the page's menu objects and kept up to date as the objects change: the
// menu bar of a window, popup menus, and the menu items inside them. Every object may be shown
// in several places at once; each place has widgets of its own. Main thread only.
//
//   auto previous = show_as_window_menu(app, *window, menu);   // the menu shown before, or null
//   menu->items.push_back(item);
//   items_changed(*menu);                                       // every bar and popup of it follows
#pragma once

#include <memory>
#include <optional>

#include <gtk/gtk.h>

#include "shell/groups/menu_objects.h"

namespace quillora::shell {
class Application;
class Window;
}  // namespace quillora::shell

namespace quillora::shell::menu {

// Shows `menu` as the menu bar of `window`, above its web view, with its accelerators active
// while the window has the focus; gives the menu it replaces, or null.
std::shared_ptr<MenuObject> show_as_window_menu(Application& app, Window& window, std::shared_ptr<MenuObject> menu);

// A point in the web view, in its own logical pixels (the page's CSS pixels).
struct WebViewPoint {
  double x = 0;
  double y = 0;
};

// Pops `menu` up over `window`: at `at` in its web view, or at the pointer. The popup goes away
// when dismissed, when one of its items is activated, with its window, or when another popup
// opens. Fails with "menu error: ..." when the window is not shown or another program holds the
// pointer.
[[nodiscard]] Result<void> popup(Application& app, Window& window, std::shared_ptr<MenuObject> menu,
                                 std::optional<WebViewPoint> at);

// Rebuilds every list that shows the items of `container`, after they changed.
void items_changed(MenuObject& container);
// Shows an item's new text, enabled state, check state, accelerator or icon wherever it is shown.
void item_changed(MenuObject& item);

}  // namespace quillora::shell::menu
