// Helpers of the generated construction code (generate_context.py): each builds one record or
// parses one compiled-in value, giving the parser's error with the value it was given.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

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
inline constexpr std::optional<std::uint64_t> no_scope{};

// One grant as written in the grant table.
struct GrantSpec {
  Caller caller;
  std::initializer_list<std::string_view> window_globs;
  std::initializer_list<std::string_view> webview_globs;
  std::optional<std::uint64_t> scope;
};

// Builds the grants of `key` in the order given, each compiling its own URL pattern and globs, and
// inserts the key with them; a value that does not compile gives its error and inserts nothing.
// Kept out of line so that the generated code stays a list of constant data.
[[nodiscard]] Result<void> add_command(GrantMap& commands, std::string_view key,
                                       std::initializer_list<GrantSpec> grants);

// The parts of a manifest: its "default" set (empty description), and entries allowing one
// command, denying one command, or carrying scope values only.
void set_default_set(PermissionManifest& manifest, std::initializer_list<std::string_view> members);
void add_allow_entry(PermissionManifest& manifest, std::string_view identifier, std::string_view command);
void add_deny_entry(PermissionManifest& manifest, std::string_view identifier, std::string_view command);
void add_scoped_entry(PermissionManifest& manifest, std::string_view identifier, std::initializer_list<ScopeValue> allow);

}  // namespace quillora::context::construction
