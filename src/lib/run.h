// The program: builds the window shell with its plug-ins and the application context, and runs it.
#pragma once

namespace quillora {

// Runs the program to its end and returns the process's exit status.
[[nodiscard]] int run(int argc, char** argv);

}  // namespace quillora
