// The built-in command groups of the shell, one maker each, and the page scripts of the path and
// window groups. The window and web-view groups run their commands on the async runtime and reach
// windows by posting to the main loop; the others run where the call is dispatched.
#pragma once

#include <memory>
#include <string>

#include "bridge/ports.h"

namespace quillora::shell {

class Application;

[[nodiscard]] std::unique_ptr<bridge::CommandGroup> make_app_group(Application& app);
[[nodiscard]] std::unique_ptr<bridge::CommandGroup> make_path_group(Application& app);
[[nodiscard]] std::unique_ptr<bridge::CommandGroup> make_image_group(Application& app);
[[nodiscard]] std::unique_ptr<bridge::CommandGroup> make_resources_group(Application& app);
[[nodiscard]] std::unique_ptr<bridge::CommandGroup> make_window_group(Application& app);
[[nodiscard]] std::unique_ptr<bridge::CommandGroup> make_webview_group(Application& app);

// The path group's script: "__VELTO_INTERNALS__.plugins.path" with "sep" and "delimiter".
[[nodiscard]] std::string path_group_script();
// The window group's script: drag regions ("data-velto-drag-region").
[[nodiscard]] std::string window_group_script();

}  // namespace quillora::shell
