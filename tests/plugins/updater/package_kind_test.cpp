// The bundle marker stays in the program file as written, so a packaging step can overwrite its
// 27 bytes and the program then reads the kind it was packaged as.
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include <gtest/gtest.h>

#include "shell/package_kind.h"
#include "tests/support/child_process.h"

namespace {

using namespace std::literals;

constexpr std::string_view built_marker = "__VELTO_BUNDLE_TYPE_VAR_APP";

std::string read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::size_t occurrences(std::string_view text, std::string_view part) {
  std::size_t count = 0;
  for (auto at = text.find(part); at != std::string_view::npos; at = text.find(part, at + 1)) ++count;
  return count;
}

TEST(BundleMarker, TheProgramFileHoldsItOnce) {
  EXPECT_EQ(occurrences(read_file(QUILLORA_EXECUTABLE), built_marker), 1u);
  EXPECT_EQ(quillora::shell::running_package_kind(), quillora::shell::PackageKind::appimage);
}

TEST(BundleMarker, PatchingItsBytesInACopyOfTheProgramChangesTheKind) {
  const std::string original = read_file(PACKAGE_KIND_TOOL);
  ASSERT_EQ(occurrences(original, built_marker), 1u);
  const auto copy = std::filesystem::temp_directory_path() / ("quillora-package-kind-" + std::to_string(getpid()));
  const struct {
    std::string_view marker;
    std::string_view kind;
  } cases[] = {
      {"__VELTO_BUNDLE_TYPE_VAR_APP", "appimage"}, {"__VELTO_BUNDLE_TYPE_VAR_DEB", "deb"},
      {"__VELTO_BUNDLE_TYPE_VAR_RPM", "rpm"},      {"__VELTO_BUNDLE_TYPE_VAR_PAC", "pacman"},
      {"__VELTO_BUNDLE_TYPE_VAR_MSI", "msi"},      {"__VELTO_BUNDLE_TYPE_VAR_NSS", "nsis"},
      {"__VELTO_BUNDLE_TYPE_VAR_XYZ", "none"},     {"__VELTO_BUNDLE_TYPE_VAR_deb", "none"},
      {"__VELTO_BUNDLE_TYPE_VAR_AP\0"sv, "none"},  {"__OTHER_BUNDLE_TYPE_VAR_DEB", "none"},
  };
  for (const auto& [marker, kind] : cases) {
    ASSERT_EQ(marker.size(), built_marker.size());
    std::string patched = original;
    patched.replace(patched.find(built_marker), built_marker.size(), marker);
    std::ofstream(copy, std::ios::binary | std::ios::trunc) << patched;
    std::filesystem::permissions(copy, std::filesystem::perms::owner_all);
    const auto out = tests::run_child({copy.string()});
    EXPECT_EQ(out.status, 0) << out.err;
    EXPECT_EQ(out.out, std::string(kind) + "\n") << std::string(marker.substr(0, 24)) << "...";
  }
  std::filesystem::remove(copy);
}

}  // namespace
