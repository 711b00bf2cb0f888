// Starting the program again: the page's relaunch request ends the event loop, and the end of the
// loop, after the clean-up, starts the program anew with the arguments of this start and ends this
// process with status 0.
//
//   shell::request_relaunch(app);          // main thread; the loop ends soon after
//   ...
//   if (shell::relaunch_requested()) shell::relaunch_program(app.start_environment());
#pragma once

#include "shell/start_environment.h"

namespace quillora::shell {

class Application;

// The exit code of the loop's end that a relaunch asks for; it never becomes the process's status.
inline constexpr int relaunch_exit_code = 2147483647;

// Marks the process for a relaunch (once; the mark stays) and asks the event loop to end with
// `relaunch_exit_code`, behind the work posted before. When the loop has ended already, cleans up
// and relaunches at once, and does not return.
void request_relaunch(Application& app);

// Whether a relaunch was requested in this process.
[[nodiscard]] bool relaunch_requested();

// Starts the program file ("APPIMAGE" when it was set at start, else the running program's own
// file) with the start arguments after the program path, unchanged, inheriting the environment,
// the working directory and the standard streams, waits for nothing, and ends the process with
// status 0, whether or not the start succeeded.
[[noreturn]] void relaunch_program(const StartEnvironment& start);

}  // namespace quillora::shell
