// What the program was started with: its arguments as the system gave them, the AppImage
// variables, and the path of the running program file.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "standards/base/result.h"

namespace quillora::shell {

struct StartEnvironment {
  // Every argument as the system gave it (possibly not UTF-8), the program path first.
  std::vector<std::string> arguments;
  std::optional<std::string> appimage;  // "APPIMAGE"
  std::optional<std::string> appdir;    // "APPDIR"

  // Reads the environment now. When "APPIMAGE" or "APPDIR" is set but the running program does
  // not sit below "{temporary directory}/.mount_", a warning goes to the diagnostics facade; the
  // values are kept either way.
  [[nodiscard]] static StartEnvironment capture(int argc, char** argv);
};

// The canonical path of the running program file, read through "/proc/self/exe" once when the
// process started (before `main`), or the error of that reading.
[[nodiscard]] const Result<std::string>& starting_executable_path();

// The temporary directory: "TMPDIR", else "/tmp".
[[nodiscard]] std::string temporary_directory();

}  // namespace quillora::shell
