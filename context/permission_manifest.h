// The permission manifests: for each command group, the named permissions that allow or deny its
// commands and the group's "default" set. Built in full at start and kept by the access
// authority; the permission check reads the grants, never the manifests.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace quillora::context {

// A scope value: null, boolean, number, text, list or map (keys in byte-wise order), as JSON.
using ScopeValue = nlohmann::json;

// One named permission: the commands it allows or denies, and the scope values it carries.
struct PermissionEntry {
  std::string identifier;
  std::optional<std::string> description;
  std::vector<std::string> allowed_commands;
  std::vector<std::string> denied_commands;
  std::optional<std::vector<ScopeValue>> scope_allow;
  std::optional<std::vector<ScopeValue>> scope_deny;
  std::optional<std::vector<std::string>> platforms;
  std::optional<std::uint64_t> version;

  friend bool operator==(const PermissionEntry&, const PermissionEntry&) = default;
};

// A named set of permissions. A member is an entry of the same manifest ("allow-close") or another
// manifest's set ("core:app:default"); members keep the order they were written in.
struct PermissionSetEntry {
  std::string identifier;
  std::string description;
  std::vector<std::string> permissions;

  friend bool operator==(const PermissionSetEntry&, const PermissionSetEntry&) = default;
};

struct PermissionManifest {
  std::optional<PermissionSetEntry> default_set;
  std::map<std::string, PermissionEntry, std::less<>> permissions;
  std::map<std::string, PermissionSetEntry, std::less<>> permission_sets;
  std::optional<nlohmann::json> global_scope_schema;

  friend bool operator==(const PermissionManifest&, const PermissionManifest&) = default;
};

// Manifest key ("core:window", "updater") to its manifest, in byte-wise key order.
using ManifestMap = std::map<std::string, PermissionManifest, std::less<>>;

}  // namespace quillora::context
