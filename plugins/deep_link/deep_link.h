// The deep-link service, the plug-in "deep-link": recognises an address of the program's own
// schemes given as the one argument of a launch, keeps it as the current deep link, announces it
// with "deep-link://new-url" and answers "plugin:deep-link|get_current". It never declares the
// program as a scheme's handler to the desktop.
//
//   if (auto links = app.state().find<DeepLinkState>()) links->find_deep_link_in_arguments(argv);
#pragma once

#include <memory>

#include "plugins/deep_link/deep_link_settings.h"
#include "plugins/deep_link/deep_link_state.h"
#include "shell/plugin.h"

namespace quillora::plugins::deep_link {

// The plug-in. Its initialisation reads the settings, makes the service state, looks for a deep
// link among the process's own arguments and registers the state with the application.
[[nodiscard]] std::unique_ptr<shell::Plugin> init_deep_link();

}  // namespace quillora::plugins::deep_link
