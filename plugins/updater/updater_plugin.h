// The updater, the plug-in "updater": checks for, downloads, verifies and installs updates. Its
// settings entry holds the endpoints, the release public key and the Windows installer settings.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "shell/plugin.h"
#include "standards/base/result.h"
#include "standards/url/url.h"

namespace quillora::plugins::updater {

enum class WindowsInstallMode { basic_ui, quiet, passive };

struct WindowsSettings {
  std::optional<WindowsInstallMode> install_mode;
  std::vector<std::string> installer_args;
};

struct UpdaterSettings {
  std::vector<url::URL> endpoints;
  std::string pubkey;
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

// The updater with default options.
[[nodiscard]] std::unique_ptr<shell::Plugin> build_updater();

}  // namespace quillora::plugins::updater
