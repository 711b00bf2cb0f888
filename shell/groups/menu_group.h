// The menu group: "plugin:menu|<command>" makes menus and menu items in the calling web view's
// resource table, changes them, shows them as a window's menu bar or as a popup, and tells the
// page of every activation on the object's handler channel. docs/menus.md is the page's side.
//
// "popup", "set_as_app_menu" and "set_as_window_menu" run on the async runtime and reach GTK by
// posting to the main loop; the other commands run where the call is dispatched, the main thread.
#pragma once

#include <memory>

#include "bridge/bridge.h"
#include "shell/groups/builtin_groups.h"

namespace quillora::shell {

// The plug-in of the group. Its event hook acts on menu events only, and activations reach the
// page straight from GTK, so it lets every event of the loop pass, exit requests included.
[[nodiscard]] std::unique_ptr<GroupPlugin> menu_plugin(bridge::Bridge& bridge);

}  // namespace quillora::shell
