// The updater's settings, its entry "updater" of the plug-in settings: the endpoints, the release
// public key, the transport flags, the version rules and the Windows installer settings.
//
//   auto settings = read_updater_settings(app.config().plugin_settings("updater"));
#pragma once

#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "standards/base/result.h"
#include "standards/url/url.h"

namespace quillora::plugins::updater {

enum class WindowsInstallMode { basic_ui, quiet, passive };

// Kept as read; they have no effect on Linux.
struct WindowsSettings {
  std::optional<WindowsInstallMode> install_mode;
  std::vector<std::string> installer_args;
};

struct UpdaterSettings {
  std::vector<url::URL> endpoints;  // asked in this order
  std::string pubkey;               // the Base64 text of the minisign public-key file
  bool dangerous_insecure_transport_protocol = false;
  bool dangerous_accept_invalid_certs = false;
  bool dangerous_accept_invalid_hostnames = false;
  bool require_signed_version = false;
  bool allow_downgrades = false;
  std::optional<WindowsSettings> windows;
};

// Reads the settings entry: members by exact name (multi-word keys also in kebab case, counting
// as the same key), unknown members ignored; "pubkey" required; every endpoint an absolute URL,
// and "https" unless insecure transport is allowed.
[[nodiscard]] Result<UpdaterSettings> read_updater_settings(const nlohmann::json& entry);

}  // namespace quillora::plugins::updater
