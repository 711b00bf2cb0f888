// Process control, the plug-in "process": "plugin:process|restart" ends the event loop and starts
// the program again with the arguments of its start; the command answers null once the request
// is on its way. There is no page command that ends the program with a status of its choosing. It
// has no settings: its entry must be absent or null.
#pragma once

#include <memory>

#include "shell/plugin.h"

namespace quillora::plugins::process {

[[nodiscard]] std::unique_ptr<shell::Plugin> init_process_control();

}  // namespace quillora::plugins::process
