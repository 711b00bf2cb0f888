#include "shell/directories.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace quillora::shell {
std::filesystem::path xdg_base_directory(const char* variable, std::string_view below_home) {
  if (const char* value = std::getenv(variable); value && std::filesystem::path(value).is_absolute()) return value;
  return home_directory() / below_home;
}

namespace {

std::filesystem::path user_database_home() {
  std::vector<char> buffer(16384);
  passwd entry{};
  passwd* found = nullptr;
  if (getpwuid_r(geteuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found && found->pw_dir &&
      std::filesystem::path(found->pw_dir).is_absolute())
    return found->pw_dir;
  return "/";
}

// GLib, and every library that asks it (WebKit, dconf, the accessibility bridge), takes "HOME" as
// it stands, even empty or relative, and would put its files below the working directory. So the
// process's "HOME" is settled before `main`, while no other thread can read the environment, and
// every part of the program then agrees on one home directory.
const bool home_settled = [] {
  const char* home = std::getenv("HOME");
  if (home && !std::filesystem::path(home).is_absolute()) setenv("HOME", user_database_home().c_str(), 1);
  return true;
}();

}  // namespace

std::filesystem::path home_directory() {
  if (const char* home = std::getenv("HOME"); home && std::filesystem::path(home).is_absolute()) return home;
  return user_database_home();
}

Result<void> create_private_directories(const std::filesystem::path& directory) {
  std::filesystem::path partial;
  for (const auto& part : directory) {
    partial /= part;
    if (mkdir(partial.c_str(), 0700) != 0 && errno != EEXIST)
      return fail("cannot create {}: {}", partial.string(), std::strerror(errno));
  }
  std::error_code error;
  if (!std::filesystem::is_directory(directory, error)) return fail("{} is not a directory", directory.string());
  return {};
}

std::filesystem::path config_directory(std::string_view identifier) {
  return xdg_base_directory("XDG_CONFIG_HOME", ".config") / identifier;
}

std::filesystem::path data_directory(std::string_view identifier) {
  return xdg_base_directory("XDG_DATA_HOME", ".local/share") / identifier;
}

std::filesystem::path local_data_directory(std::string_view identifier) { return data_directory(identifier); }

std::filesystem::path cache_directory(std::string_view identifier) {
  return xdg_base_directory("XDG_CACHE_HOME", ".cache") / identifier;
}

}  // namespace quillora::shell
