// The access authority: which page commands each caller may call, and the command scopes that
// the granted commands read. Built once by `build_application_context` from compiled-in tables
// and never changed afterwards, except for the scope caches.
//
//   auto origin = context::classify_caller(address, config);
//   auto grants = authority.match_grants("plugin:window|close", "main", "main", origin);
//   if (!grants) refuse();
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <typeindex>
#include <vector>

#include "context/permission_manifest.h"
#include "context/shell_config.h"
#include "standards/base/result.h"
#include "standards/glob/glob.h"
#include "standards/url/url.h"

namespace quillora::context {

// Where a call comes from, as `classify_caller` decides it: a local page, or a remote one with
// its address.
class CallerOrigin {
 public:
  [[nodiscard]] static CallerOrigin local() { return CallerOrigin{}; }
  [[nodiscard]] static CallerOrigin remote(url::URL address) { return CallerOrigin{std::move(address)}; }

  [[nodiscard]] bool is_local() const { return !address_.has_value(); }
  // The caller's address when it is remote, else null.
  [[nodiscard]] const url::URL* remote_address() const { return address_ ? &*address_ : nullptr; }

 private:
  CallerOrigin() = default;
  explicit CallerOrigin(url::URL address) : address_(std::move(address)) {}

  std::optional<url::URL> address_;
};

// A URL pattern compiled from its text, which is kept exactly as written. A search or hash that
// the text leaves absent or empty becomes "*", and so does a pathname that is absent, empty or
// "/", so "https://a.example/*" accepts every path, query and fragment on its origin.
class RemotePattern {
 public:
  [[nodiscard]] static Result<RemotePattern> compile(std::string text);

  // Whether the pattern accepts `address` in all eight components; a failing match is no match.
  [[nodiscard]] bool test(const url::URL& address) const;
  [[nodiscard]] const std::string& text() const { return text_; }

  struct Compiled;

 private:
  RemotePattern() = default;

  std::string text_;
  std::shared_ptr<const Compiled> compiled_;
};

// Where a granted call may come from: local pages, or remote pages whose address the pattern
// accepts. A local context never matches a remote caller, nor a remote one a local caller.
class CallerContext {
 public:
  [[nodiscard]] static CallerContext local() { return CallerContext{}; }
  [[nodiscard]] static Result<CallerContext> remote(std::string pattern_text);

  [[nodiscard]] bool is_local() const { return !remote_.has_value(); }
  // The pattern of a remote context, else null.
  [[nodiscard]] const RemotePattern* remote() const { return remote_ ? &*remote_ : nullptr; }
  [[nodiscard]] bool matches(const CallerOrigin& origin) const;

 private:
  std::optional<RemotePattern> remote_;
};

// One grant of one command key: the caller it admits, the labels of the windows and web views it
// admits (globs; one of either kind must match), and the number of the command scope it carries.
struct CommandGrant {
  CallerContext caller;
  std::vector<glob::Pattern> window_globs;
  std::vector<glob::Pattern> webview_globs;
  std::optional<std::uint64_t> scope;

  // Whether a web-view glob matches `webview_label` or, failing that, a window glob matches
  // `window_label`: case-sensitive, "*" and "?" also match "/".
  [[nodiscard]] bool matches_labels(std::string_view window_label, std::string_view webview_label) const;
};

// The scope values a command's handler interprets (for the opener, {"url": glob} objects).
struct CommandScope {
  std::vector<ScopeValue> allow;
  std::vector<ScopeValue> deny;

  friend bool operator==(const CommandScope&, const CommandScope&) = default;
};

// Command key ("plugin:window|close") to its grants in order; keys compare as byte strings.
using GrantMap = std::map<std::string, std::vector<CommandGrant>, std::less<>>;

// The tables the authority is made from.
struct ResolvedGrants {
  GrantMap allowed_commands;
  GrantMap denied_commands;
  std::map<std::uint64_t, CommandScope> command_scopes;
  // Group name to the scope applying to every command of the group.
  std::map<std::string, CommandScope, std::less<>> global_scopes;
  // When true, the application's own commands (keys without "plugin:") are checked for local
  // pages too.
  bool app_permissions = false;
};

// At most one object of each type, behind a lock of its own: a scope converted to the type that a
// command group reads, kept from its first use on.
class TypedObjectStore {
 public:
  // The stored object of type T, or null.
  template <typename T>
  [[nodiscard]] std::shared_ptr<const T> get() const {
    std::lock_guard lock(mutex_);
    auto found = objects_.find(std::type_index(typeid(T)));
    return found == objects_.end() ? nullptr : std::static_pointer_cast<const T>(found->second);
  }

  // Stores `value` unless an object of type T is already there; gives the one that stays.
  template <typename T>
  std::shared_ptr<const T> insert(T value) {
    std::lock_guard lock(mutex_);
    auto [place, inserted] = objects_.try_emplace(std::type_index(typeid(T)));
    if (inserted) place->second = std::make_shared<const T>(std::move(value));
    return std::static_pointer_cast<const T>(place->second);
  }

  [[nodiscard]] bool empty() const {
    std::lock_guard lock(mutex_);
    return objects_.empty();
  }

 private:
  mutable std::mutex mutex_;
  std::map<std::type_index, std::shared_ptr<const void>> objects_;
};

struct ScopeStore {
  std::map<std::uint64_t, CommandScope> command_scopes;
  std::map<std::string, CommandScope, std::less<>> global_scopes;
  // One store per command scope number present at construction.
  std::map<std::uint64_t, std::unique_ptr<TypedObjectStore>> command_scope_cache;
  std::unique_ptr<TypedObjectStore> global_scope_cache;
};

// The run-time permission store. The shell keeps it behind one lock; its tables are read-only.
struct AccessAuthority {
  ManifestMap manifests;
  GrantMap allowed_commands;
  GrantMap denied_commands;
  ScopeStore scopes;
  bool app_permissions = false;

  // The grants of `key` that admit the call: none when a denial of the key matches the caller
  // (labels are not looked at for denials) or when no allowed grant matches both the caller and
  // the labels; otherwise every matching grant in stored order. Keys match exactly.
  [[nodiscard]] std::optional<std::vector<const CommandGrant*>> match_grants(
      std::string_view key, std::string_view window_label, std::string_view webview_label,
      const CallerOrigin& origin) const;
};

// Makes the authority from the manifests and the resolved tables, giving every command scope
// number an empty cache store and creating the global scope cache empty. Cannot fail.
[[nodiscard]] AccessAuthority new_access_authority(ManifestMap manifests, ResolvedGrants grants);

// The shell's own origin: a caller with its scheme and domain is local.
inline constexpr std::string_view shell_origin = "velto://localhost";

// Decides whether the page at `address` is local: the shell's own origin; the scheme, host and
// port of the front-end address (any path, query and fragment); or a scheme registered with the
// shell (`registered_schemes`, read by the caller under the registry's lock). Anything else is
// remote and is tested against the remote patterns of the grants.
[[nodiscard]] CallerOrigin classify_caller(const url::URL& address, const ShellConfig& config,
                                           std::span<const std::string> registered_schemes = {});

}  // namespace quillora::context
