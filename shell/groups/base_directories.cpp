/*
 * Turns a numeric code into a BaseDirectory, and that into a path. base_directory_of_code checks
 * the number; resolve_base_directory then picks the source: an XDG variable with a default below
 * the home directory, an entry of user-dirs.dirs, the program's own location or the home directory
 * itself. A source without an answer leaves an empty optional, which becomes a single error at the
 * end. user-dirs.dirs is read again on each user-directory lookup.
 */
#include "shell/groups/base_directories.h"

#include <cstdlib>
#include <fstream>

#include "shell/directories.h"
#include "shell/start_environment.h"

namespace quillora::shell {
namespace {

std::filesystem::path config_home() { return xdg_base_directory("XDG_CONFIG_HOME", ".config"); }
std::filesystem::path data_home() { return xdg_base_directory("XDG_DATA_HOME", ".local/share"); }
std::filesystem::path cache_home() { return xdg_base_directory("XDG_CACHE_HOME", ".cache"); }

std::string_view skip_blanks(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  return text;
}

// The value of one line `KEY = "value"` of user-dirs.dirs when it names `key`.
std::optional<std::filesystem::path> user_directory_line(std::string_view line, std::string_view key) {
  line = skip_blanks(line);
  // A prefix match is enough because "=" has to follow: for the key XDG_MUSIC_DIR, a line starting
  // XDG_MUSIC_DIRS leaves "S" and is refused below. Comment lines starting with "#" fail here.
  if (!line.starts_with(key)) return std::nullopt;
  line = skip_blanks(line.substr(key.size()));
  if (!line.starts_with('=')) return std::nullopt;
  line = skip_blanks(line.substr(1));
  if (!line.starts_with('"')) return std::nullopt;
  line.remove_prefix(1);
  // Searching from the end finds the last quote of the line, so anything after it is ignored.
  const auto close = line.rfind('"');
  if (close == std::string_view::npos) return std::nullopt;
  auto value = line.substr(0, close);
  // One trailing slash goes, so "$HOME/" means the home directory itself; the size check keeps "/"
  // from becoming empty.
  if (value.size() > 1 && value.ends_with('/')) value.remove_suffix(1);
  if (value.starts_with("$HOME")) {
    // "$HOME/Music" leaves "/Music", whose slash is cut before joining, since appending an
    // absolute path would replace the home directory. "$HOMEX" leaves "X" and is refused.
    const auto below = value.substr(5);
    if (!below.empty() && !below.starts_with('/')) return std::nullopt;
    return below.empty() ? home_directory() : home_directory() / below.substr(1);
  }
  if (!value.starts_with('/')) return std::nullopt;
  return std::filesystem::path(value);
}

std::optional<std::filesystem::path> absolute_variable(const char* name) {
  const char* value = std::getenv(name);
  // An empty or relative value counts as unset.
  if (!value || !std::filesystem::path(value).is_absolute()) return std::nullopt;
  return std::filesystem::path(value);
}

// Whether `path`, a real path, lies below `directory`, which may be named through links.
bool is_below(const std::filesystem::path& path, const std::filesystem::path& directory) {
  if (directory.empty()) return false;
  std::error_code error;
  // Links are resolved in the part of the path that exists, so a build directory that is not there
  // can still be compared; on an error the path is only tidied as text.
  auto real = std::filesystem::weakly_canonical(directory, error);
  if (error) real = directory.lexically_normal();
  const auto relative = path.lexically_normal().lexically_relative(real);
  // The comparison goes by whole components: against /a/build, /a/build/app gives "app" and is
  // below, while /a/build2/app gives "../build2/app" and is not.
  return !relative.empty() && *relative.begin() != "..";
}

std::optional<std::filesystem::path> resource_directory(const ProgramLocation& program) {
  // Without the program file there is nothing to look beside (and "" would name the working
  // directory's parent).
  if (program.executable.empty()) return std::nullopt;
  const auto directory = program.executable.parent_path();
  // A program run from its build directory finds its resources beside itself, so this is tried
  // before the installed places.
  if (is_below(program.executable, program.build_directory)) return directory;
  std::error_code error;
  // For /opt/x/bin/app this is /opt/x/lib/ and the product name. It has to exist to be chosen; the
  // two fallbacks after it are returned without a look at the disk.
  if (auto installed = (directory / ".." / "lib" / program.product_name).lexically_normal();
      std::filesystem::is_directory(installed, error))
    return installed;
  if (program.appdir) return std::filesystem::path(*program.appdir) / "usr/lib" / program.product_name;
  return std::filesystem::path("/usr/lib") / program.product_name;
}

}  // namespace

std::optional<BaseDirectory> base_directory_of_code(std::uint64_t code) {
  // The range is checked on the wide integer before the cast. It relies on template_ being the
  // highest value, so one added after it would be refused until this bound moves.
  if (code < 1 || code > static_cast<std::uint64_t>(BaseDirectory::template_)) return std::nullopt;
  return static_cast<BaseDirectory>(code);
}

std::optional<std::filesystem::path> user_directory(std::string_view key) {
  // A missing file yields no lines, and so no directory.
  std::ifstream file(config_home() / "user-dirs.dirs");
  std::optional<std::filesystem::path> found;
  // Reading goes on after a match, so the last valid line for a key wins.
  for (std::string line; std::getline(file, line);)
    if (auto value = user_directory_line(line, key)) found = std::move(value);
  return found;
}

Result<std::filesystem::path> resolve_base_directory(BaseDirectory directory, std::string_view identifier,
                                                     const ProgramLocation& program) {
  std::optional<std::filesystem::path> found;
  switch (directory) {
    case BaseDirectory::audio: found = user_directory("XDG_MUSIC_DIR"); break;
    case BaseDirectory::cache: found = cache_home(); break;
    case BaseDirectory::config: found = config_home(); break;
    case BaseDirectory::data:
    case BaseDirectory::local_data: found = data_home(); break;
    case BaseDirectory::document: found = user_directory("XDG_DOCUMENTS_DIR"); break;
    case BaseDirectory::download: found = user_directory("XDG_DOWNLOAD_DIR"); break;
    case BaseDirectory::picture: found = user_directory("XDG_PICTURES_DIR"); break;
    case BaseDirectory::public_share: found = user_directory("XDG_PUBLICSHARE_DIR"); break;
    case BaseDirectory::video: found = user_directory("XDG_VIDEOS_DIR"); break;
    case BaseDirectory::resource: found = resource_directory(program); break;
    case BaseDirectory::temp: found = temporary_directory(); break;
    case BaseDirectory::app_config: found = config_home() / identifier; break;
    case BaseDirectory::app_data:
    case BaseDirectory::app_local_data: found = data_home() / identifier; break;
    case BaseDirectory::app_cache: found = cache_home() / identifier; break;
    case BaseDirectory::app_log: found = data_home() / identifier / "logs"; break;
    // Unlike the other user directories, this one falls back to a fixed name below the home
    // directory when user-dirs.dirs has no usable entry.
    case BaseDirectory::desktop: found = user_directory("XDG_DESKTOP_DIR").value_or(home_directory() / "Desktop"); break;
    case BaseDirectory::executable:
      // The place the base-directory conventions give for the user's own programs.
      found = home_directory() / ".local/bin";
      break;
    case BaseDirectory::font: found = data_home() / "fonts"; break;
    case BaseDirectory::home: found = home_directory(); break;
    // The runtime directory has no default: without an absolute XDG_RUNTIME_DIR the lookup fails.
    case BaseDirectory::runtime: found = absolute_variable("XDG_RUNTIME_DIR"); break;
    case BaseDirectory::template_: found = user_directory("XDG_TEMPLATES_DIR"); break;
  }
  // Reached with nothing when a user directory is not configured, the runtime variable is unusable
  // or the program file is unknown.
  if (!found) return fail("unknown path");
  return std::move(*found);
}

}  // namespace quillora::shell
