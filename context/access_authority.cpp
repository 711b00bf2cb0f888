#include "context/access_authority.h"

#include <algorithm>
#include <utility>

namespace quillora::context {

Result<CallerContext> CallerContext::remote(std::string pattern_text) {
  auto pattern = RemotePattern::compile(std::move(pattern_text));
  if (!pattern) return std::unexpected(std::move(pattern).error());
  CallerContext context;
  context.remote_ = std::move(*pattern);
  return context;
}

bool CallerContext::matches(const CallerOrigin& origin) const {
  const url::URL* address = origin.remote_address();
  if (!remote_) return address == nullptr;
  return address != nullptr && remote_->test(*address);
}

bool CommandGrant::matches_labels(std::string_view window_label, std::string_view webview_label) const {
  // Labels are matched case-sensitively, with "*" and "?" crossing "/", and no special leading ".".
  constexpr glob::MatchOptions options{
      .case_sensitive = true, .require_literal_separator = false, .require_literal_leading_dot = false};
  auto matches = [&](const std::vector<glob::Pattern>& globs, std::string_view label) {
    return std::ranges::any_of(globs, [&](const glob::Pattern& glob) { return glob.matches(label, options); });
  };
  return matches(webview_globs, webview_label) || matches(window_globs, window_label);
}

std::optional<std::vector<const CommandGrant*>> AccessAuthority::match_grants(std::string_view key,
                                                                              std::string_view window_label,
                                                                              std::string_view webview_label,
                                                                              const CallerOrigin& origin) const {
  // A denial that admits the caller refuses the call, whatever the labels.
  if (auto denied = denied_commands.find(key); denied != denied_commands.end()) {
    for (const CommandGrant& denial : denied->second) {
      if (denial.caller.matches(origin)) return std::nullopt;
    }
  }
  auto allowed = allowed_commands.find(key);
  if (allowed == allowed_commands.end()) return std::nullopt;
  std::vector<const CommandGrant*> matching;
  for (const CommandGrant& grant : allowed->second) {
    if (grant.caller.matches(origin) && grant.matches_labels(window_label, webview_label)) matching.push_back(&grant);
  }
  if (matching.empty()) return std::nullopt;
  return matching;
}

AccessAuthority new_access_authority(ManifestMap manifests, ResolvedGrants grants) {
  AccessAuthority authority;
  for (const auto& [number, scope] : grants.command_scopes) {
    authority.scopes.command_scope_cache.emplace(number, std::make_unique<TypedObjectStore>());
  }
  authority.scopes.global_scope_cache = std::make_unique<TypedObjectStore>();
  authority.manifests = std::move(manifests);
  authority.allowed_commands = std::move(grants.allowed_commands);
  authority.denied_commands = std::move(grants.denied_commands);
  authority.scopes.command_scopes = std::move(grants.command_scopes);
  authority.scopes.global_scopes = std::move(grants.global_scopes);
  authority.app_permissions = grants.app_permissions;
  return authority;
}

namespace {

// The host of a URL when it is a name (a domain, or the opaque host of a non-special scheme).
std::optional<std::string_view> domain_of(const url::URL& address) {
  const auto& host = address.record.host;
  if (!host || (host->kind != url::Host::Kind::domain && host->kind != url::Host::Kind::opaque)) return std::nullopt;
  return std::string_view(host->serialization);
}

const url::URL& shell_origin_url() {
  static const url::URL parsed = *url::parse(shell_origin);
  return parsed;
}

}  // namespace

CallerOrigin classify_caller(const url::URL& address, const ShellConfig& config,
                             std::span<const std::string> registered_schemes) {
  // The shell's own pages: its scheme and its domain.
  const url::URL& shell = shell_origin_url();
  if (address.record.scheme == shell.record.scheme && domain_of(address) == domain_of(shell)) {
    return CallerOrigin::local();
  }
  // Pages under the front-end address: a relative reference from it to the caller exists when it
  // is hierarchical and both share scheme, host and port. Path, query and fragment don't count.
  const url::URL& base = config.build.front_end_url;
  if (!base.has_opaque_path() && base.record.scheme == address.record.scheme &&
      base.record.host == address.record.host && base.record.port == address.record.port) {
    return CallerOrigin::local();
  }
  // Pages of a scheme registered with the shell.
  if (std::ranges::find(registered_schemes, address.record.scheme) != registered_schemes.end()) {
    return CallerOrigin::local();
  }
  return CallerOrigin::remote(address);
}

}  // namespace quillora::context
