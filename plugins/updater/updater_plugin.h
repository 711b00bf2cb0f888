// The updater, the plug-in "updater": checks for, downloads, verifies and installs updates. Its
// settings entry holds the endpoints, the release public key and the Windows installer settings.
#pragma once

#include <memory>

#include "plugins/updater/settings.h"
#include "shell/plugin.h"

namespace quillora::plugins::updater {

// The updater with default options.
[[nodiscard]] std::unique_ptr<shell::Plugin> build_updater();

}  // namespace quillora::plugins::updater
