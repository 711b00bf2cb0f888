// Process control, the plug-in "process": the page's relaunch of the program. It has no
// settings: its entry must be absent or null.
#pragma once

#include <memory>

#include "shell/plugin.h"

namespace quillora::plugins::process {

[[nodiscard]] std::unique_ptr<shell::Plugin> init_process_control();

}  // namespace quillora::plugins::process
