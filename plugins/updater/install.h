// Installation of a verified update package, chosen by the kind of package the running program
// came in: a deb or rpm package goes to the system's package manager, anything else replaces the
// program file in place (an AppImage, or a plain executable).
//
//   auto installed = updater::install_update(bytes, shell::running_package_kind(), update.executable_path);
//   if (!installed) return std::unexpected(installed.error());   // e.g. "Failed to install package"
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <system_error>
#include <string_view>
#include <vector>

#include "shell/package_kind.h"
#include "plugins/updater/update_error.h"

namespace quillora::plugins::updater {

using PackageBytes = std::span<const std::uint8_t>;

// What a package's first bytes say it is.
[[nodiscard]] bool is_rpm_package(PackageBytes package);   // more than 96 bytes, ED AB EE DB
[[nodiscard]] bool is_deb_package(PackageBytes package);   // more than 20 bytes, "!<arch>\ndebian-binary"
[[nodiscard]] bool is_gzip_stream(PackageBytes package);   // at least 3 bytes, 1F 8B 08
[[nodiscard]] bool is_elf_file(PackageBytes package);      // at least 53 bytes, 7F "ELF"

// Where the installation's temporary directories may go, in the order tried: the system
// temporary directory ("TMPDIR", else "/tmp"), the user's cache directory ("XDG_CACHE_HOME" when
// absolute, else "~/.cache"), and the directory of the program file when there is one.
[[nodiscard]] std::vector<std::filesystem::path> temporary_locations(
    const std::optional<std::filesystem::path>& executable_path);

// Installs `package` for a program of `kind` whose file is `executable_path`.
[[nodiscard]] UpdateResult<void> install_update(PackageBytes package, std::optional<shell::PackageKind> kind,
                                          const std::filesystem::path& executable_path);

// The steps of an in-place replacement at which a test may make the road fail.
enum class ReplacementStep { unpack, write, set_mode, rename_into_place };
// Called before each step; an error code other than zero stands for that step's own failure.
using ReplacementFaults = std::function<std::error_code(ReplacementStep)>;

// Replaces the program file `target` with `package` (a gzip-compressed tar archive holding the
// program as its first "*.AppImage" entry, or the program itself as an ELF file), keeping a backup
// of the old one (a hard link, where it can have one) in a private directory below the first of
// `locations` on the target's device.
// The new program is written and synced beside the target and renamed over it in one step, so the
// target path always names a complete program, the old one until the rename and the new one after.
[[nodiscard]] UpdateResult<void> replace_program_file(PackageBytes package, const std::filesystem::path& target,
                                                std::span<const std::filesystem::path> locations,
                                                const ReplacementFaults& faults = {});

// Installs a deb or rpm package: written to "package.<extension>" in a directory of its own below
// the first of `locations` where that works, then "<command> <option> <file>" run through pkexec,
// else through "sudo -S" with a password asked by zenity or kdialog, else through plain sudo.
struct PackageManager {
  std::string_view command;    // "dpkg" or "rpm"
  std::string_view option;     // "-i" or "-U"
  std::string_view extension;  // "deb" or "rpm"
};
[[nodiscard]] UpdateResult<void> install_with_package_manager(PackageBytes package, const PackageManager& manager,
                                                        std::span<const std::filesystem::path> locations);

}  // namespace quillora::plugins::updater
