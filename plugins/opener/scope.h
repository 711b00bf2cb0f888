// The opener's scope: which addresses the page may hand to the user's applications. Each value
// of a command scope is read into a `ScopeEntry` once (its glob compiled then), and a call is
// checked against the deny list first, then the allow list.
//
//   auto entry = read_scope_entry({{"url", "https://quillora.example/*"}});
//   auto allowed = check_open_allowed({.allow = {*entry}}, address, std::nullopt);
//   if (!allowed) return answer_error(call, allowed.error());
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

#include "standards/base/result.h"
#include "standards/glob/glob.h"

namespace quillora::plugins::opener {

// Which programs an entry admits for the call's "with": the default rule admits only calls
// without one; enabled admits every call, disabled none; a program rule only that program.
struct AppRule {
  enum class Kind { by_default, enabled, disabled, program };
  Kind kind = Kind::by_default;
  std::string program;  // of a program rule

  friend bool operator==(const AppRule&, const AppRule&) = default;
};

// {"url": glob, "app": ...}: admits addresses that the whole glob matches.
struct UrlEntry {
  glob::Pattern url;
  AppRule app;
};

// {"path": path, "app": ...}: kept as read; it never admits an address.
struct PathEntry {
  std::string path;
  AppRule app;
};

using ScopeEntry = std::variant<UrlEntry, PathEntry>;

// Reads one scope value: a URL entry when it is an object with "url", else a path entry when it is
// one with "path"; "app" may be absent, null, a boolean or a program name. A "url" that is no glob
// gives "Pattern syntax error near position {}: {}".
[[nodiscard]] Result<ScopeEntry> read_scope_entry(const nlohmann::json& value);

// Whether `entry` admits opening `address` with `with`: a URL entry whose glob matches the whole
// address (case-sensitive, "*" crossing "/") and whose app rule admits `with`.
[[nodiscard]] bool entry_matches(const ScopeEntry& entry, std::string_view address,
                                 const std::optional<std::string>& with);

struct OpenerScope {
  std::vector<ScopeEntry> allow;
  std::vector<ScopeEntry> deny;
};

// Refuses with "Not allowed to open url {}{}" (the address, then " with <program>" when `with` is
// given) when a deny entry matches or no allow entry does.
[[nodiscard]] Result<void> check_open_allowed(const OpenerScope& scope, std::string_view address,
                                              const std::optional<std::string>& with);

}  // namespace quillora::plugins::opener
