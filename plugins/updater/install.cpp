#include "plugins/updater/install.h"

#include <algorithm>
#include <array>
#include <cstdlib>

#include "plugins/updater/install_support.h"
#include "shell/directories.h"
#include "shell/start_environment.h"
#include "standards/base/diagnostics.h"

namespace quillora::plugins::updater {
namespace {

bool starts_with(PackageBytes package, std::span<const std::uint8_t> prefix) {
  return package.size() >= prefix.size() && std::equal(prefix.begin(), prefix.end(), package.begin());
}

constexpr std::array<std::uint8_t, 4> rpm_magic{0xED, 0xAB, 0xEE, 0xDB};
constexpr std::string_view deb_magic = "!<arch>\ndebian-binary";
constexpr std::array<std::uint8_t, 3> gzip_magic{0x1F, 0x8B, 0x08};
constexpr std::array<std::uint8_t, 4> elf_magic{0x7F, 'E', 'L', 'F'};

constexpr PackageManager dpkg{"dpkg", "-i", "deb"};
constexpr PackageManager rpm{"rpm", "-U", "rpm"};

}  // namespace

bool is_rpm_package(PackageBytes package) { return package.size() > 96 && starts_with(package, rpm_magic); }

bool is_deb_package(PackageBytes package) {
  const auto magic = std::as_bytes(std::span(deb_magic));
  return package.size() > 20 &&
         starts_with(package, {reinterpret_cast<const std::uint8_t*>(magic.data()), magic.size()});
}

bool is_gzip_stream(PackageBytes package) { return starts_with(package, gzip_magic); }

bool is_elf_file(PackageBytes package) { return package.size() >= 53 && starts_with(package, elf_magic); }

std::vector<std::filesystem::path> temporary_locations(const std::optional<std::filesystem::path>& executable_path) {
  std::vector<std::filesystem::path> locations{shell::temporary_directory()};
  if (const char* cache = std::getenv("XDG_CACHE_HOME"); cache && std::filesystem::path(cache).is_absolute())
    locations.emplace_back(cache);
  else
    locations.push_back(shell::home_directory() / ".cache");
  if (executable_path && executable_path->has_parent_path()) locations.push_back(executable_path->parent_path());
  return locations;
}

UpdateResult<void> install_update(PackageBytes package, std::optional<shell::PackageKind> kind,
                            const std::filesystem::path& executable_path) {
  const auto locations = temporary_locations(executable_path);
  if (kind == shell::PackageKind::rpm) {
    if (!is_rpm_package(package)) return std::unexpected(UpdateError::not_a_package());
    return install_with_package_manager(package, rpm, locations);
  }
  if (kind == shell::PackageKind::deb) {
    if (!is_deb_package(package)) {
      diagnostics::warn("the update package is not a deb package");
      return std::unexpected(UpdateError::not_a_package());
    }
    return install_with_package_manager(package, dpkg, locations);
  }
  return replace_program_file(package, executable_path, locations);
}

}  // namespace quillora::plugins::updater
