// The kind of package the running program came in, read from the bundle marker: a 27-character
// text in the program's data, "__VELTO_BUNDLE_TYPE_VAR_" and three capital letters, which the
// packaging step overwrites in the program file of each package.
//
//   if (shell::running_package_kind() == shell::PackageKind::appimage) ...
#pragma once

#include <optional>
#include <string_view>

namespace quillora::shell {

enum class PackageKind { deb, rpm, appimage, pacman, msi, nsis };

// The kind a marker text names: "DEB", "RPM", "APP", "PAC", "MSI" or "NSS" after the prefix;
// any other text, or another length, names none.
[[nodiscard]] std::optional<PackageKind> package_kind_of_marker(std::string_view marker);

// The kind named by this program's own marker, as the file on disk holds it ("APP" as built).
[[nodiscard]] std::optional<PackageKind> running_package_kind();

// This code's own marker; and, in a program loaded by a launcher, the launcher's marker, which
// `running_package_kind` reads from then on (the packaging step patches the program file).
[[nodiscard]] const volatile char* own_bundle_marker();
void read_bundle_marker_of(const volatile char* marker);

}  // namespace quillora::shell
