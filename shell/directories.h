// The application directories, derived from the identifier and the XDG base-directory
// variables and "HOME" (each of which counts only when it holds an absolute path).
//
//   auto data = shell::local_data_directory(config.application_id);  // ~/.local/share/<id>
#pragma once

#include <filesystem>
#include <string_view>

#include "standards/base/result.h"

namespace quillora::shell {

// $XDG_CONFIG_HOME/<id>, else ~/.config/<id>.
[[nodiscard]] std::filesystem::path config_directory(std::string_view identifier);
// $XDG_DATA_HOME/<id>, else ~/.local/share/<id>; also the local data directory, where the web
// view keeps its website data.
[[nodiscard]] std::filesystem::path data_directory(std::string_view identifier);
[[nodiscard]] std::filesystem::path local_data_directory(std::string_view identifier);
// $XDG_CACHE_HOME/<id>, else ~/.cache/<id>.
[[nodiscard]] std::filesystem::path cache_directory(std::string_view identifier);
// Creates `directory` and any missing parent with permissions 0700, as the XDG base-directory
// standard asks of the directories it creates; existing ones are left as they are.
[[nodiscard]] Result<void> create_private_directories(const std::filesystem::path& directory);

// An XDG base directory: $`variable` when it holds an absolute path, else `below_home` in the
// home directory.
[[nodiscard]] std::filesystem::path xdg_base_directory(const char* variable, std::string_view below_home);

// "HOME" when it holds an absolute path, else the user database's home directory of the
// effective user. A process whose "HOME" is empty or relative has it replaced by that directory
// as it starts, so the toolkit and the web view's libraries use the same one.
[[nodiscard]] std::filesystem::path home_directory();

}  // namespace quillora::shell
