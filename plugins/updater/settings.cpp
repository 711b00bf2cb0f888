/*
 * Turns the updater's JSON settings entry into an UpdaterSettings value, or into the error of the
 * first member that does not fit. Members are read in a fixed order: endpoints, public key, flags,
 * Windows settings. Every lookup goes through one helper that also accepts a kebab-case spelling
 * where a key has one. An absent member keeps its default, except the public key, whose absence is
 * an error. A JSON null counts as absent only for the Windows settings as a whole. The scheme rule
 * comes last, once both the endpoints and the flag that lifts it are known.
 */
#include "plugins/updater/settings.h"

#include "plugins/updater/update_error.h"
#include "shell/plugin.h"

namespace quillora::plugins::updater {
namespace {

using shell::describe_json_type;

// The member `key` (or its kebab-case `alias`) of `object`, or null when absent; both present
// is a duplicate.
Result<const nlohmann::json*> member(const nlohmann::json& object, std::string_view key, std::string_view alias = {}) {
  // The pointer returned refers into `object`, so it holds only while the entry is neither changed
  // nor destroyed. A member whose value is JSON null is still found: the caller gets a non-null
  // pointer to a null value.
  const auto found = object.find(key);
  const auto aliased = alias.empty() ? object.end() : object.find(alias);
  if (found != object.end() && aliased != object.end()) return fail("duplicate field `{}`", key);
  if (found != object.end()) return &*found;
  if (aliased != object.end()) return &*aliased;
  return nullptr;
}

// Absent gives false. Nothing is converted to a boolean, so null, 0 and the string "true" all
// fail.
Result<bool> flag(const nlohmann::json& object, std::string_view key, std::string_view alias) {
  auto value = member(object, key, alias);
  if (!value) return std::unexpected(value.error());
  if (!*value) return false;
  if (!(*value)->is_boolean())
    return fail("{}: invalid type: {}, expected a boolean", key, describe_json_type(**value));
  return (*value)->get<bool>();
}

// Absent and null both give no settings, while an empty object gives settings without an install
// mode or arguments.
Result<std::optional<WindowsSettings>> read_windows(const nlohmann::json* value) {
  if (!value || value->is_null()) return std::nullopt;
  if (!value->is_object()) return fail("windows: invalid type: {}, expected an object", describe_json_type(*value));
  WindowsSettings windows;
  auto mode = member(*value, "installMode", "install-mode");
  if (!mode) return std::unexpected(mode.error());
  if (*mode) {
    // A value that is not a string is written out as JSON, so 3 or null fails below as the unknown
    // variant `3` or `null`. The names match by exact case.
    const std::string text = (*mode)->is_string() ? (*mode)->get<std::string>() : (*mode)->dump();
    if (text == "basicUi") windows.install_mode = WindowsInstallMode::basic_ui;
    else if (text == "quiet") windows.install_mode = WindowsInstallMode::quiet;
    else if (text == "passive") windows.install_mode = WindowsInstallMode::passive;
    else return fail("unknown variant `{}`, expected one of `basicUi`, `quiet`, `passive`", text);
  }
  auto args = member(*value, "installerArgs", "installer-args");
  if (!args) return std::unexpected(args.error());
  if (*args) {
    if (!(*args)->is_array())
      return fail("installerArgs: invalid type: {}, expected an array", describe_json_type(**args));
    for (const auto& arg : **args) {
      if (!arg.is_string()) return fail("installerArgs: invalid type: {}, expected a string", describe_json_type(arg));
      windows.installer_args.push_back(arg.get<std::string>());
    }
  }
  return windows;
}

}  // namespace

Result<UpdaterSettings> read_updater_settings(const nlohmann::json& entry) {
  if (!entry.is_object()) return fail("invalid type: {}, expected the updater settings", describe_json_type(entry));
  UpdaterSettings settings;

  auto endpoints = member(entry, "endpoints");
  if (!endpoints) return std::unexpected(endpoints.error());
  if (*endpoints) {
    if (!(*endpoints)->is_array())
      return fail("endpoints: invalid type: {}, expected an array", describe_json_type(**endpoints));
    for (const auto& endpoint : **endpoints) {
      if (!endpoint.is_string())
        return fail("endpoints: invalid type: {}, expected a URL", describe_json_type(endpoint));
      // One endpoint that does not parse fails the whole entry, with the parser's own error.
      auto parsed = url::parse(endpoint.get<std::string>());
      if (!parsed) return std::unexpected(parsed.error());
      settings.endpoints.push_back(std::move(*parsed));
    }
  }

  auto pubkey = member(entry, "pubkey");
  if (!pubkey) return std::unexpected(pubkey.error());
  if (!*pubkey) return fail("missing field `pubkey`");
  if (!(*pubkey)->is_string()) return fail("pubkey: invalid type: {}, expected a string", describe_json_type(**pubkey));
  settings.pubkey = (*pubkey)->get<std::string>();

  // Each row ties both spellings of a key to the field it fills, so the loop below handles a new
  // flag once it has a row here. The first row that fails decides the error.
  struct Flag {
    std::string_view key, alias;
    bool UpdaterSettings::*field;
  };
  static constexpr Flag flags[] = {
      {"dangerousInsecureTransportProtocol", "dangerous-insecure-transport-protocol",
       &UpdaterSettings::dangerous_insecure_transport_protocol},
      {"dangerousAcceptInvalidCerts", "dangerous-accept-invalid-certs", &UpdaterSettings::dangerous_accept_invalid_certs},
      {"dangerousAcceptInvalidHostnames", "dangerous-accept-invalid-hostnames",
       &UpdaterSettings::dangerous_accept_invalid_hostnames},
      {"requireSignedVersion", "require-signed-version", &UpdaterSettings::require_signed_version},
      {"allowDowngrades", "allow-downgrades", &UpdaterSettings::allow_downgrades},
  };
  for (const auto& [key, alias, field] : flags) {
    auto value = flag(entry, key, alias);
    if (!value) return std::unexpected(value.error());
    settings.*field = *value;
  }

  auto windows_member = member(entry, "windows");
  if (!windows_member) return std::unexpected(windows_member.error());
  auto windows = read_windows(*windows_member);
  if (!windows) return std::unexpected(windows.error());
  settings.windows = std::move(*windows);

  // A single endpoint with another scheme refuses the entry, even when the rest use https; an
  // empty list passes. The error is reduced to its text because this function's result carries a
  // plain Error.
  if (!settings.dangerous_insecure_transport_protocol) {
    for (const auto& endpoint : settings.endpoints)
      if (endpoint.record.scheme != "https") return std::unexpected(UpdateError::insecure_endpoint().to_error());
  }
  return settings;
}

}  // namespace quillora::plugins::updater
