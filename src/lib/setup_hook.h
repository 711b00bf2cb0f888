// The setup hook: runs once, when the event loop is ready and the window "main" exists, and adds
// the updater and then process control to the running application.
#pragma once

#include "shell/application.h"
#include "standards/base/result.h"

namespace quillora {

// Adds "updater" then "process"; the first error is given unchanged and stops the hook.
[[nodiscard]] Result<void> setup_hook(shell::Application& app);

}  // namespace quillora
