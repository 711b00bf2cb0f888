#include "shell/package_kind.h"

#include <array>
#include <atomic>
#include <cstddef>
#include <string>

namespace quillora::shell {
namespace {

constexpr std::string_view marker_prefix = "__VELTO_BUNDLE_TYPE_VAR_";
constexpr std::size_t marker_length = 27;

// The marker stays in the file as written: read through a volatile object, the compiler can
// neither fold it into the code nor drop it, so patching these bytes changes what is read.
[[gnu::used]] volatile const char bundle_marker[marker_length + 1] = "__VELTO_BUNDLE_TYPE_VAR_APP";

std::atomic<const volatile char*> marker_read = bundle_marker;

}  // namespace

std::optional<PackageKind> package_kind_of_marker(std::string_view marker) {
  if (marker.size() != marker_length || !marker.starts_with(marker_prefix)) return std::nullopt;
  static constexpr std::array<std::pair<std::string_view, PackageKind>, 6> kinds{{
      {"DEB", PackageKind::deb},
      {"RPM", PackageKind::rpm},
      {"APP", PackageKind::appimage},
      {"PAC", PackageKind::pacman},
      {"MSI", PackageKind::msi},
      {"NSS", PackageKind::nsis},
  }};
  const auto code = marker.substr(marker_prefix.size());
  for (const auto& [text, kind] : kinds)
    if (code == text) return kind;
  return std::nullopt;
}

std::optional<PackageKind> running_package_kind() {
  std::string marker(marker_length, '\0');
  const volatile char* read = marker_read;
  for (std::size_t i = 0; i < marker_length; ++i) marker[i] = read[i];
  return package_kind_of_marker(marker);
}

const volatile char* own_bundle_marker() { return bundle_marker; }

void read_bundle_marker_of(const volatile char* marker) { marker_read = marker; }

}  // namespace quillora::shell
