// The update check: asks the endpoints in order for a manifest, decides whether it offers an
// update over the current version, and chooses the package of this program's target.
//
//   auto update = check_for_update(settings, arguments, environment);   // UpdateResult<...>
//   if (update && *update) rid = web_view.resources().add(std::make_shared<PendingUpdate>(**update));
//
// Blocks its thread while it waits on the network: run it on the async run time's blocking pool.
#pragma once

#include <chrono>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "plugins/updater/http_client.h"
#include "plugins/updater/pending_update.h"
#include "plugins/updater/settings.h"
#include "plugins/updater/update_error.h"
#include "shell/package_kind.h"
#include "shell/resource_table.h"
#include "standards/base/result.h"
#include "standards/semver/semver.h"

namespace quillora::plugins::updater {

// The arguments of "plugin:updater|check", decoded but not yet checked.
struct CheckArguments {
  std::optional<HeaderList> headers;
  std::optional<std::chrono::milliseconds> timeout;
  std::optional<std::string> proxy;
  std::optional<std::string> target;  // replaces the automatic target choice
};

// What the check needs to know of the running program.
struct CheckEnvironment {
  semver::Version current_version;
  std::optional<shell::PackageKind> package_kind;
  std::optional<std::string> appimage;       // "APPIMAGE" as the shell read it at start
  Result<std::string> executable_path;       // the running program file
};

// The check's texts for a package kind: the "{{bundle_type}}" placeholder's, and the suffix of the
// first target candidate (none for pacman and for no kind).
[[nodiscard]] std::string_view bundle_type_text(std::optional<shell::PackageKind> kind);
[[nodiscard]] std::optional<std::string_view> target_suffix(std::optional<shell::PackageKind> kind);

// The endpoint's address with the placeholders "{{current_version}}", "{{target}}", "{{arch}}"
// and "{{bundle_type}}" (also in their percent-encoded forms) replaced, before it is parsed again.
[[nodiscard]] std::string substitute_endpoint(const url::URL& endpoint, const semver::Version& current_version,
                                              std::string_view target, std::optional<shell::PackageKind> kind);

// Runs the check: nothing when there is no update, else the update found.
[[nodiscard]] UpdateResult<std::optional<PendingUpdate>> check_for_update(const UpdaterSettings& settings,
                                                                          const CheckArguments& arguments,
                                                                          const CheckEnvironment& environment);

// The answer to the page: "rid", "currentVersion", "version", "date", "body", "rawJson", in this order.
[[nodiscard]] nlohmann::ordered_json update_check_result(shell::ResourceId rid, const PendingUpdate& update);

}  // namespace quillora::plugins::updater
