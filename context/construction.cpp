#include "context/construction.h"

#include <utility>

#include "standards/glob/glob.h"

namespace quillora::context::construction {
namespace {

// The diagnostic form of a compiled-in value that does not parse: what it is, the value, and
// the parser's own message.
std::unexpected<Error> unparsable(std::string_view what, std::string_view value, std::string_view message) {
  return fail("{} \"{}\" does not parse: {}", what, value, message);
}

}  // namespace

Result<url::URL> parse_address(std::string_view text) {
  auto address = url::parse(text);
  if (!address) return unparsable("compiled-in address", text, address.error().message);
  return std::move(*address);
}

Result<semver::Version> parse_version(std::string text) {
  auto version = semver::parse(text);
  if (!version) return unparsable("compiled-in version", text, version.error().message);
  return std::move(*version);
}

Result<CommandGrant> make_grant(Caller caller, std::initializer_list<std::string_view> window_globs,
                                std::initializer_list<std::string_view> webview_globs,
                                std::optional<std::uint64_t> scope) {
  CommandGrant grant;
  if (caller.remote_pattern) {
    auto context = CallerContext::remote(std::string(*caller.remote_pattern));
    if (!context) return unparsable("compiled-in URL pattern", *caller.remote_pattern, context.error().message);
    grant.caller = std::move(*context);
  }
  auto compile = [](std::string_view text) -> Result<glob::Pattern> {
    auto pattern = glob::Pattern::compile(text);
    if (!pattern) {
      return unparsable("compiled-in label glob", text,
                        fmt::format("{} at position {}", pattern.error().reason, pattern.error().position));
    }
    return std::move(*pattern);
  };
  grant.window_globs.reserve(window_globs.size());
  for (std::string_view text : window_globs) {
    auto pattern = compile(text);
    if (!pattern) return std::unexpected(std::move(pattern).error());
    grant.window_globs.push_back(std::move(*pattern));
  }
  grant.webview_globs.reserve(webview_globs.size());
  for (std::string_view text : webview_globs) {
    auto pattern = compile(text);
    if (!pattern) return std::unexpected(std::move(pattern).error());
    grant.webview_globs.push_back(std::move(*pattern));
  }
  grant.scope = scope;
  return grant;
}

PermissionEntry allow_entry(std::string identifier, std::string command) {
  PermissionEntry entry;
  entry.identifier = std::move(identifier);
  entry.allowed_commands.push_back(std::move(command));
  return entry;
}

PermissionEntry deny_entry(std::string identifier, std::string command) {
  PermissionEntry entry;
  entry.identifier = std::move(identifier);
  entry.denied_commands.push_back(std::move(command));
  return entry;
}

PermissionEntry scoped_entry(std::string identifier, std::initializer_list<ScopeValue> allow) {
  PermissionEntry entry;
  entry.identifier = std::move(identifier);
  entry.scope_allow = std::vector<ScopeValue>(allow);
  return entry;
}

}  // namespace quillora::context::construction
