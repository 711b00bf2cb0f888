// The base directories that pages ask for by number ("plugin:path|resolve_directory"), found in
// the environment as it is at the time of the call: the XDG base-directory variables (counted only
// when they hold an absolute path), "HOME", "TMPDIR", "XDG_RUNTIME_DIR", and the user directories
// of the desktop's user-dirs.dirs file.
//
//   auto cache = resolve_base_directory(BaseDirectory::app_cache, "com.quillora.app");
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "standards/base/result.h"

namespace quillora::shell {

enum class BaseDirectory : std::uint8_t {
  audio = 1,
  cache,
  config,
  data,
  local_data,
  document,
  download,
  picture,
  public_share,
  video,
  resource,
  temp,
  app_config,
  app_data,
  app_local_data,
  app_cache,
  app_log,
  desktop,
  executable,
  font,
  home,
  runtime,
  template_,
};

// The code a page sends (1 to 23), or nothing for any other number.
[[nodiscard]] std::optional<BaseDirectory> base_directory_of_code(std::uint64_t code);

// Where the running program finds what it needs beside its file.
struct ProgramLocation {
  std::filesystem::path executable;           // the running program file
  std::optional<std::string> appdir;          // "APPDIR" of an AppImage start
  std::filesystem::path build_directory;      // the build tree the program was compiled in
  std::string product_name;                   // the folder name below lib/
};

// The directory for `directory`, with `identifier` naming the application's own folders; fails
// with "unknown path" when it cannot be determined.
[[nodiscard]] Result<std::filesystem::path> resolve_base_directory(BaseDirectory directory, std::string_view identifier,
                                                                   const ProgramLocation& program);

// The user directory that user-dirs.dirs names under `key` ("XDG_MUSIC_DIR", ...), read from the
// file now: a quoted "$HOME"-relative or absolute value, one trailing "/" dropped; the last line
// of a key counts.
[[nodiscard]] std::optional<std::filesystem::path> user_directory(std::string_view key);

}  // namespace quillora::shell
