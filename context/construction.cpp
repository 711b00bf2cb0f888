/*
 * Turns compiled-in texts into parsed values, command grants and manifest entries. Where parsing
 * can fail, the first bad text ends the work, and one shared helper words the error so that it
 * quotes that text. Grants are assembled in a local list that enters the map only when complete,
 * while the manifest helpers copy their texts in without parsing them.
 */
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
  // The text is not moved into the parser because the error below quotes it.
  auto version = semver::parse(text);
  if (!version) return unparsable("compiled-in version", text, version.error().message);
  return std::move(*version);
}

namespace {

// An empty list gives no globs, which match no label, so an allowed grant needs at least one
// window or web-view glob to admit a call.
Result<std::vector<glob::Pattern>> compile_globs(std::initializer_list<std::string_view> texts) {
  std::vector<glob::Pattern> globs;
  globs.reserve(texts.size());
  for (std::string_view text : texts) {
    auto pattern = glob::Pattern::compile(text);
    if (!pattern) {
      // The reason and position are joined first because the shared wording takes a single
      // message.
      return unparsable("compiled-in label glob", text,
                        fmt::format("{} at position {}", pattern.error().reason, pattern.error().position));
    }
    globs.push_back(std::move(*pattern));
  }
  return globs;
}

}  // namespace

Result<void> add_command(GrantMap& commands, std::string_view key, std::initializer_list<GrantSpec> grants) {
  std::vector<CommandGrant> list;
  list.reserve(grants.size());
  for (const GrantSpec& spec : grants) {
    CommandGrant grant;
    // Without a pattern the grant keeps its default caller context, which matches local pages
    // only.
    if (spec.caller.remote_pattern) {
      auto context = CallerContext::remote(std::string(*spec.caller.remote_pattern));
      if (!context) return unparsable("compiled-in URL pattern", *spec.caller.remote_pattern, context.error().message);
      grant.caller = std::move(*context);
    }
    auto window_globs = compile_globs(spec.window_globs);
    if (!window_globs) return std::unexpected(std::move(window_globs).error());
    grant.window_globs = std::move(*window_globs);
    auto webview_globs = compile_globs(spec.webview_globs);
    if (!webview_globs) return std::unexpected(std::move(webview_globs).error());
    grant.webview_globs = std::move(*webview_globs);
    grant.scope = spec.scope;
    list.push_back(std::move(grant));
  }
  // An existing key is left as it is: a second call with the same key succeeds, but its grants are
  // dropped.
  commands.emplace(std::string(key), std::move(list));
  return {};
}

void set_default_set(PermissionManifest& manifest, std::initializer_list<std::string_view> members) {
  PermissionSetEntry set{.identifier = "default", .description = "", .permissions = {}};
  set.permissions.reserve(members.size());
  for (std::string_view member : members) set.permissions.emplace_back(member);
  // Assignment replaces an earlier default set, whereas the entry helpers below keep the first
  // entry stored under an identifier.
  manifest.default_set = std::move(set);
}

void add_allow_entry(PermissionManifest& manifest, std::string_view identifier, std::string_view command) {
  PermissionEntry entry;
  entry.identifier = identifier;
  entry.allowed_commands.emplace_back(command);
  manifest.permissions.emplace(std::string(identifier), std::move(entry));
}

void add_deny_entry(PermissionManifest& manifest, std::string_view identifier, std::string_view command) {
  PermissionEntry entry;
  entry.identifier = identifier;
  entry.denied_commands.emplace_back(command);
  manifest.permissions.emplace(std::string(identifier), std::move(entry));
}

// Both command lists stay empty and scope_deny stays absent; an empty allow list is still stored
// as present.
void add_scoped_entry(PermissionManifest& manifest, std::string_view identifier, std::initializer_list<ScopeValue> allow) {
  PermissionEntry entry;
  entry.identifier = identifier;
  entry.scope_allow = std::vector<ScopeValue>(allow);
  manifest.permissions.emplace(std::string(identifier), std::move(entry));
}

}  // namespace quillora::context::construction
