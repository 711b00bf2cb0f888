// The single-instance guard, the plug-in "single-instance": one instance runs per session. The
// first owns a well-known name on the session bus and serves "ExecuteCallback" there; a second
// launch finds the name owned, hands its arguments and working directory to the first and ends
// with status 0 without a window. Without a reachable session bus every launch runs as a first
// instance. It has no settings: its entry must be absent or null.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "plugins/single_instance/name_claim.h"
#include "shell/plugin.h"

namespace quillora::plugins::single_instance {

// Runs in the first instance, on the session-bus connection's own thread, when a second launch
// hands over its arguments (the program path first) and its working directory. Calls are served
// one after another.
using Handler =
    std::function<void(shell::Application& app, std::vector<std::string> arguments, std::string working_directory)>;

// The guard, calling `handler` for each second launch; `base_name` replaces the application's
// identifier in the bus name.
[[nodiscard]] std::unique_ptr<shell::Plugin> init_single_instance(Handler handler,
                                                                  std::optional<std::string> base_name = std::nullopt);

// Gives the guard what came of asking for the application's name before the program was loaded
// (by the launcher), so that it takes that outcome instead of asking again.
void accept_earlier_claim(Claim claim);

}  // namespace quillora::plugins::single_instance
