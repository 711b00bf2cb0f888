// The program: builds the window shell with its plug-ins and the application context, and runs
// it until the process ends.
//
//   int main(int argc, char** argv) { return quillora::run(argc, argv); }
#pragma once

#include <functional>

#include "context/application_context.h"
#include "src/lib/launch.h"
#include "standards/base/result.h"

namespace quillora {

// Builds the application context on the context-creation thread.
using ContextBuilder = std::function<Result<context::ApplicationContext>(context::AssetTable)>;

// Runs the program to its end and gives the process's exit status: 0 after the last window
// closed, 101 after a fatal start-up failure.
[[nodiscard]] int run(int argc, char** argv);

// `run`, loaded by the launcher: the entry of the program's library.
[[nodiscard]] int run_launched(int argc, char** argv, Launch& launch);

// `run` with another context (test builds: the real one with a few members changed).
[[nodiscard]] int run_with_context(int argc, char** argv, ContextBuilder build_context);

}  // namespace quillora
