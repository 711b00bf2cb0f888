// Command scopes as a command reads them: the allow and deny values of the scopes that the
// matching grants name, converted once per scope number to the command's own type and cached.
//
//   auto scope = resolve_command_scope<UrlScope>(bridge, call, read_url_scope);
//   if (!scope) return answer_error(call, scope.error());
#pragma once

#include <mutex>
#include <optional>
#include <vector>

#include "bridge/bridge.h"
#include "context/access_authority.h"

namespace quillora::bridge {

template <typename T>
struct ScopeLists {
  std::vector<T> allow;
  std::vector<T> deny;
};

namespace detail {

// Converts every allow value, then every deny value, with `read` (Result<T>(const ScopeValue&)).
template <typename T, typename Reader>
Result<ScopeLists<T>> convert_scope(const context::CommandScope& scope, Reader& read) {
  ScopeLists<T> lists;
  for (auto [values, out] : {std::pair{&scope.allow, &lists.allow}, std::pair{&scope.deny, &lists.deny}}) {
    for (const auto& value : *values) {
      auto converted = read(value);
      if (!converted) return fail("error deserializing scope: {}", converted.error().message);
      out->push_back(std::move(*converted));
    }
  }
  return lists;
}

template <typename T>
void append(ScopeLists<T>& to, const ScopeLists<T>& from) {
  to.allow.insert(to.allow.end(), from.allow.begin(), from.allow.end());
  to.deny.insert(to.deny.end(), from.deny.begin(), from.deny.end());
}

}  // namespace detail

// The scope of a call: the lists of every scope number of its matching grants, in grant order
// (two empty lists when no grant matched). The first value that does not convert fails the call
// with "error deserializing scope: <reason>" and caches nothing for that number.
template <typename T, typename Reader>
Result<ScopeLists<T>> resolve_command_scope(Bridge& bridge, const CommandInvocation& call, Reader read) {
  ScopeLists<T> result;
  if (!call.grants) return result;
  for (const auto* grant : *call.grants) {
    if (!grant->scope) continue;
    std::lock_guard lock(bridge.authority_mutex());
    auto& scopes = bridge.authority().scopes;
    const auto scope = scopes.command_scopes.find(*grant->scope);
    if (scope == scopes.command_scopes.end()) continue;
    auto& cache = scopes.command_scope_cache[*grant->scope];
    if (!cache) cache = std::make_unique<context::TypedObjectStore>();
    auto lists = cache->template get<ScopeLists<T>>();
    if (!lists) {
      auto converted = detail::convert_scope<T>(scope->second, read);
      if (!converted) return std::unexpected(converted.error());
      lists = cache->insert(std::move(*converted));
    }
    detail::append(result, *lists);
  }
  return result;
}

// The global scope of `group` (the lists every command of the group reads), converted and cached
// the same way.
template <typename T, typename Reader>
Result<ScopeLists<T>> resolve_global_scope(Bridge& bridge, std::string_view group, Reader read) {
  std::lock_guard lock(bridge.authority_mutex());
  auto& scopes = bridge.authority().scopes;
  const auto scope = scopes.global_scopes.find(group);
  if (scope == scopes.global_scopes.end()) return ScopeLists<T>{};
  if (!scopes.global_scope_cache) scopes.global_scope_cache = std::make_unique<context::TypedObjectStore>();
  if (auto lists = scopes.global_scope_cache->template get<ScopeLists<T>>()) return *lists;
  auto converted = detail::convert_scope<T>(scope->second, read);
  if (!converted) return std::unexpected(converted.error());
  return *scopes.global_scope_cache->insert(std::move(*converted));
}

}  // namespace quillora::bridge
