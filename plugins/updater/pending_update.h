// The update that a successful check found, kept in the calling web view's resource table until
// the page closes it: what the download and the installation need, fixed when the check ended.
//
//   auto update = web_view.resources().get<PendingUpdate>(rid);   // "The resource id 7 is invalid."
//   auto client = HttpClient::make(update->client_options());
#pragma once

#include <chrono>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "plugins/updater/http_client.h"
#include "plugins/updater/settings.h"
#include "plugins/updater/signature.h"
#include "shell/resource_table.h"
#include "standards/rfc3339/rfc3339.h"
#include "standards/url/url.h"

namespace quillora::plugins::updater {

struct PendingUpdate final : shell::Resource {
  // Semantic-version texts, without a leading "v".
  std::string current_version;
  std::string version;
  std::optional<rfc3339::DateTime> date;  // "pub_date"
  std::optional<std::string> body;        // "notes"
  nlohmann::json raw_json;                // the manifest as parsed

  // The chosen target, its package address and the Base64 text of its minisign signature.
  std::string target;
  url::URL download_url;
  std::string signature;

  // The check's "headers" argument (a later one replaced an earlier one of the same name, in any
  // case), without the "Accept" header that the check added to its own request.
  HeaderList headers;
  std::optional<std::chrono::milliseconds> timeout;
  std::optional<url::URL> proxy;

  // From the settings.
  std::string pubkey;
  bool dangerous_insecure_transport_protocol = false;
  bool dangerous_accept_invalid_certs = false;
  bool dangerous_accept_invalid_hostnames = false;
  RequireSignedVersion require_signed_version = RequireSignedVersion::no;
  std::optional<WindowsSettings> windows;

  // The file that an AppImage installation replaces: "APPIMAGE" as the shell read it at start,
  // when set, else the running program file.
  std::string executable_path;

  // How the download's client is built: the flags, the time-out and the proxy above.
  [[nodiscard]] ClientOptions client_options() const {
    return ClientOptions{dangerous_accept_invalid_certs, dangerous_accept_invalid_hostnames, timeout, proxy};
  }
};

}  // namespace quillora::plugins::updater
