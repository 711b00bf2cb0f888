// The handler of a second launch, run in the first instance with the second launch's arguments
// (the program path first) and working directory.
#pragma once

#include <string>
#include <vector>

#include "shell/application.h"

namespace quillora {

void on_second_instance(shell::Application& app, std::vector<std::string> arguments, std::string working_directory);

}  // namespace quillora
