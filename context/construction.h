// Helpers of the generated construction code (generate_context.py): each builds one record or
// parses one compiled-in value, giving the parser's error with the value it was given.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>

#include "context/access_authority.h"
#include "context/permission_manifest.h"
#include "standards/base/result.h"
#include "standards/semver/semver.h"
#include "standards/url/url.h"

namespace quillora::context::construction {

inline constexpr std::uint32_t default_window_icon_width = 32;
inline constexpr std::uint32_t default_window_icon_height = 32;
inline constexpr std::size_t default_window_icon_size = 32 * 32 * 4;

// A build address, parsed as a URL.
[[nodiscard]] Result<url::URL> parse_address(std::string_view text);
// The version text, parsed as a semantic version.
[[nodiscard]] Result<semver::Version> parse_version(std::string text);

// Who a grant admits: local pages, or remote pages whose address matches the pattern text.
struct Caller {
  std::optional<std::string_view> remote_pattern;
};
inline constexpr Caller local{};
[[nodiscard]] constexpr Caller remote(std::string_view pattern) { return Caller{pattern}; }

// One grant, compiling its own URL pattern and globs.
[[nodiscard]] Result<CommandGrant> make_grant(Caller caller, std::initializer_list<std::string_view> window_globs,
                                              std::initializer_list<std::string_view> webview_globs,
                                              std::optional<std::uint64_t> scope);

// The entries of a manifest: one command allowed, one command denied, or scope values only.
[[nodiscard]] PermissionEntry allow_entry(std::string identifier, std::string command);
[[nodiscard]] PermissionEntry deny_entry(std::string identifier, std::string command);
[[nodiscard]] PermissionEntry scoped_entry(std::string identifier, std::initializer_list<ScopeValue> allow);

}  // namespace quillora::context::construction
