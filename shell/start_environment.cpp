/*
 * Captures the arguments and AppImage variables when asked, while the program file's path is
 * resolved once during static initialisation and kept, or its error kept, for the whole run. The
 * AppImage check reads the link afresh and can only warn.
 */
#include "shell/start_environment.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "standards/base/diagnostics.h"

namespace quillora::shell {
namespace {

// A variable set to nothing gives an empty string, not nullopt, so it still counts as set.
std::optional<std::string> environment_value(const char* name) {
  const char* value = std::getenv(name);
  if (!value) return std::nullopt;
  return std::string(value);
}

Result<std::string> read_executable_path() {
  std::error_code error;
  auto path = std::filesystem::canonical("/proc/self/exe", error);
  if (error) return fail("{}", error.message());
  return path.string();
}

// Read before `main` runs, as the process starts.
const Result<std::string> executable_path_at_start = read_executable_path();

}  // namespace

const Result<std::string>& starting_executable_path() { return executable_path_at_start; }

std::string temporary_directory() { return environment_value("TMPDIR").value_or("/tmp"); }

StartEnvironment StartEnvironment::capture(int argc, char** argv) {
  StartEnvironment environment;
  for (int i = 0; i < argc; ++i) environment.arguments.emplace_back(argv[i]);
  environment.appimage = environment_value("APPIMAGE");
  environment.appdir = environment_value("APPDIR");
  if (environment.appimage || environment.appdir) {
    std::error_code error;
    const auto running = std::filesystem::read_symlink("/proc/self/exe", error);
    // A failed read puts the error text in place of the path; it fails the prefix test, so the
    // warning is given.
    const std::string running_text = error ? error.message() : running.string();
    // With "TMPDIR" unset, "/tmp/.mount_x/usr/bin/app" passes and "/usr/bin/app" warns.
    if (!running_text.starts_with(temporary_directory() + "/.mount_"))
      diagnostics::warn(
          "`APPDIR` or `APPIMAGE` environment variable found but this application was not detected as an AppImage; "
          "this might be a security issue.");
  }
  return environment;
}

}  // namespace quillora::shell
