/*
 * Makes the built-in plug-ins and passes them on in the order of builtin_group_names. For each
 * name, builtin_group picks a command group and, for some, a page script, and wraps both in a
 * GroupPlugin that owns them; the menu group arrives as a finished plug-in. The groups are handed
 * references to the application or to parts of its bridge.
 */
#include "shell/groups/builtin_groups.h"

#include "bridge/channel_group.h"
#include "bridge/event_group.h"
#include "bridge/init_scripts.h"
#include "bridge/ports.h"
#include "shell/application.h"
#include "shell/groups/groups.h"
#include "shell/groups/menu_group.h"

namespace quillora::shell {

GroupPlugin::GroupPlugin(std::string name, std::unique_ptr<bridge::CommandGroup> group, std::optional<std::string> script)
    : Plugin(std::move(name)), group_(std::move(group)), script_(std::move(script)) {}

GroupPlugin::~GroupPlugin() = default;

namespace {

// The group of that name with its page script, if it has one.
std::unique_ptr<GroupPlugin> builtin_group(Application& app, std::string_view name) {
  auto& bridge = app.bridge();
  std::unique_ptr<bridge::CommandGroup> group;
  std::optional<std::string> script;
  if (name == "path") {
    group = make_path_group(app);
    script = path_group_script();
  } else if (name == "event") {
    group = std::make_unique<bridge::EventGroup>(bridge.events(), bridge.poster());
    script = std::string(bridge::event_group_script());
  } else if (name == "window") {
    group = make_window_group(app);
    script = window_group_script();
  } else if (name == "webview") {
    group = make_webview_group(app);
  } else if (name == "app") {
    group = make_app_group(app);
  } else if (name == "resources") {
    group = make_resources_group(app);
  } else if (name == "image") {
    group = make_image_group(app);
  } else if (name == "menu") {
    // Returned whole: the menu plug-in is a class derived from GroupPlugin, and wrapping its group
    // below would lose its own on_event.
    return menu_plugin(bridge);
  } else {
    // Takes whatever name is left, so a name added to the list without a branch above would become
    // a second channel group.
    group = std::make_unique<bridge::ChannelGroup>(bridge.channels());
  }
  return std::make_unique<GroupPlugin>(std::string(name), std::move(group), std::move(script));
}

}  // namespace

std::vector<std::unique_ptr<Plugin>> builtin_groups(Application& app) {
  std::vector<std::unique_ptr<Plugin>> groups;
  for (const std::string_view name : builtin_group_names) groups.push_back(builtin_group(app, name));
  return groups;
}

}  // namespace quillora::shell
