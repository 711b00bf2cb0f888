// The single-instance guard, the plug-in "single-instance": one instance runs per session, and a
// second launch hands its arguments to the first. It has no settings: its entry must be absent
// or null.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "shell/plugin.h"

namespace quillora::plugins::single_instance {

// Runs in the first instance when a second launch hands over its arguments (the program path
// first) and its working directory.
using Handler =
    std::function<void(shell::Application& app, std::vector<std::string> arguments, std::string working_directory)>;

// The guard, calling `handler` for each second launch; `base_name` replaces the identifier in the
// bus name.
[[nodiscard]] std::unique_ptr<shell::Plugin> init_single_instance(Handler handler,
                                                                  std::optional<std::string> base_name = std::nullopt);

}  // namespace quillora::plugins::single_instance
