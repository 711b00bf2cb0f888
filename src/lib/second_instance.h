// The handler of a second launch, run in the first instance with the second launch's arguments
// (the program path first) and working directory, on the session-bus connection's thread: a deep
// link among the arguments becomes the current one, and the window "main" is brought back, shown
// and, when it is neither minimised nor hidden by then, given the focus. The working directory is
// not used.
#pragma once

#include <string>
#include <vector>

#include "shell/application.h"

namespace quillora {

void on_second_instance(shell::Application& app, std::vector<std::string> arguments, std::string working_directory);

}  // namespace quillora
