// "plugin:app|...": what the program is, as the page may ask.
#include "shell/application.h"
#include "shell/groups/group_support.h"
#include "shell/groups/groups.h"
#include "shell/package_kind.h"

namespace quillora::shell {
namespace {

using nlohmann::json;

// The version of the window shell the page runs in.
constexpr std::string_view shell_version = "2.13.1";

// Gives the text the page receives for a package kind. Without a default case the compiler can
// warn when a new kind is not handled; the empty string is left for a value outside the listed
// ones.
std::string_view package_kind_name(PackageKind kind) {
  switch (kind) {
    case PackageKind::deb: return "deb";
    case PackageKind::rpm: return "rpm";
    case PackageKind::appimage: return "appimage";
    case PackageKind::pacman: return "pacman";
    case PackageKind::msi: return "msi";
    case PackageKind::nsis: return "nsis";
  }
  return "";
}

// The handlers share one signature so that the table below can hold them, even where the
// application or the invocation goes unused.
Result<Value> version(Application& app, bridge::CommandInvocation&) { return app.context().package.version.to_string(); }
Result<Value> name(Application& app, bridge::CommandInvocation&) { return app.context().package.name; }
Result<Value> identifier(Application& app, bridge::CommandInvocation&) { return app.config().application_id; }
Result<Value> velto_version(Application&, bridge::CommandInvocation&) { return shell_version; }
Result<Value> supports_multiple_windows(Application&, bridge::CommandInvocation&) { return true; }

Result<Value> bundle_type(Application&, bridge::CommandInvocation&) {
  // When no package kind is found the page gets null, not an empty string.
  const auto kind = running_package_kind();
  return kind ? Value(package_kind_name(*kind)) : Value(nullptr);
}

// Pairs the name a call uses with its handler; a new command needs an entry here. The table has
// static storage, so it outlives the group that is built on it.
constexpr NamedCommand<SyncCommand> commands[] = {
    {"version", version},
    {"name", name},
    {"identifier", identifier},
    {"velto_version", velto_version},
    {"bundle_type", bundle_type},
    {"supports_multiple_windows", supports_multiple_windows},
};

}  // namespace

std::unique_ptr<bridge::CommandGroup> make_app_group(Application& app) {
  return std::make_unique<SyncGroup>("app", app, commands);
}

}  // namespace quillora::shell
