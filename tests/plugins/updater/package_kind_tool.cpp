// Prints the package kind that this program's bundle marker names ("none" without one), as the
// updater reads it, so that a test can patch the marker in a copy of the file and run it.
#include <cstdio>

#include "shell/package_kind.h"

int main() {
  using quillora::shell::PackageKind;
  const auto kind = quillora::shell::running_package_kind();
  const char* text = "none";
  if (kind) {
    switch (*kind) {
      case PackageKind::deb: text = "deb"; break;
      case PackageKind::rpm: text = "rpm"; break;
      case PackageKind::appimage: text = "appimage"; break;
      case PackageKind::pacman: text = "pacman"; break;
      case PackageKind::msi: text = "msi"; break;
      case PackageKind::nsis: text = "nsis"; break;
    }
  }
  std::puts(text);
  return 0;
}
