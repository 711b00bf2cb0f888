// The application context: everything the program knows before it starts, compiled in and built
// once by `build_application_context` on the context-creation thread, then handed to the shell.
//
//   auto context = context::build_application_context(context::AssetTable{});
//   if (!context) report_fatal(context.error(), context::construction_failure_location);
//   const url::URL& front_end = context->config.build.front_end_url;
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "context/access_authority.h"
#include "context/asset_table.h"
#include "context/permission_manifest.h"
#include "context/shell_config.h"
#include "standards/base/result.h"
#include "standards/semver/semver.h"

namespace quillora::context {

// RGBA pixels (red, green, blue, alpha, 8 bits each; rows from the top, no padding), either a
// view of compiled-in bytes or a buffer of their own.
struct Image {
  std::variant<std::span<const std::uint8_t>, std::vector<std::uint8_t>> pixels;
  std::uint32_t width = 0;
  std::uint32_t height = 0;

  [[nodiscard]] std::span<const std::uint8_t> rgba() const;
};

struct PackageDescriptor {
  std::string name;
  semver::Version version;
  std::string_view authors;
  std::string_view description;
  std::string_view package_name;
};

struct ApplicationContext {
  ShellConfig config;
  // The front-end files, reached through the asset interface.
  std::unique_ptr<Assets> assets;
  // Set on every window created without an icon of its own: 32 by 32, a view of compiled-in data.
  std::optional<Image> default_window_icon;
  std::optional<Image> app_icon;
  PackageDescriptor package;
  AccessAuthority authority;
  std::optional<std::vector<std::string_view>> global_scripts;
};

// Where a failed construction is reported: the fatal report names this source location.
struct SourceLocation {
  std::string_view file;
  std::uint32_t line;
  std::uint32_t column;
};
inline constexpr SourceLocation construction_failure_location{"src/lib", 42, 14};

// Builds the context from the compiled-in configuration, manifests and grants, moving `assets`
// into it. It reads no file and no environment. A compiled-in value that does not parse (an
// address, the version, a URL pattern, a window glob) is a programming error: the construction
// stops there, releases what it built, and gives the parser's error in its diagnostic form, which
// start-up turns into the fatal report ("<unexpected error result>: <error>" at
// `construction_failure_location`). No partial context is ever returned.
[[nodiscard]] Result<ApplicationContext> build_application_context(AssetTable assets);

}  // namespace quillora::context
