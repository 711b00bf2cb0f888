/*
 * Connects the updater to the application as a plug-in with one command group. At initialisation
 * the plug-in reads its settings into a shared, constant object. A call to "check" is decoded on
 * the calling thread and then run on the blocking pool, where an update that is found goes into
 * the web view's resource table and its id into the reply. Other commands are offered to the
 * install handler, along with the bridge's channels.
 */
#include "plugins/updater/updater_plugin.h"

#include <memory>
#include <utility>

#include "bridge/arguments.h"
#include "bridge/ports.h"
#include "plugins/updater/arguments.h"
#include "plugins/updater/check.h"
#include "plugins/updater/install_commands.h"
#include "plugins/updater/pending_update.h"
#include "shell/application.h"
#include "shell/async_runtime.h"
#include "shell/start_environment.h"
#include "shell/web_view.h"

namespace quillora::plugins::updater {
namespace {

// "plugin:updater|check": the arguments are decoded on the calling thread, the check itself runs
// on the blocking pool, since it waits on the network.
void check_command(const std::shared_ptr<const UpdaterSettings>& settings, shell::Application& app,
                   bridge::CommandInvocation& call) {
  // The first argument that fails to decode is answered at once and ends the command, before
  // anything is sent to the pool.
  CheckArguments arguments;
  auto headers = headers_argument(call);
  if (!headers) return bridge::answer_error(call, headers.error());
  arguments.headers = std::move(*headers);
  auto timeout = timeout_argument(call);
  if (!timeout) return bridge::answer_error(call, timeout.error());
  arguments.timeout = *timeout;
  auto proxy = bridge::optional_string_argument(call, "proxy");
  if (!proxy) return bridge::answer_error(call, proxy.error());
  arguments.proxy = std::move(*proxy);
  auto target = bridge::optional_string_argument(call, "target");
  if (!target) return bridge::answer_error(call, target.error());
  arguments.target = std::move(*target);

  // Every web view of the running application is the shell's, with its resource table.
  auto web_view = std::dynamic_pointer_cast<shell::WebView>(call.web_view);
  if (!web_view) return bridge::answer_error_text(call, "the calling web view has no resource table");
  CheckEnvironment environment{app.context().package.version, shell::running_package_kind(),
                               app.start_environment().appimage, shell::starting_executable_path()};

  // The task outlives this function, so it owns all that it uses and does not touch `call`. Its
  // shared pointers keep the settings and the web view alive until the reply, and the responder is
  // moved out of the call, which cannot answer after this.
  shell::AsyncRuntime::get().spawn_blocking([settings, arguments = std::move(arguments),
                                             environment = std::move(environment), web_view = std::move(web_view),
                                             responder = std::move(call.responder)]() mutable {
    auto update = check_for_update(*settings, arguments, environment);
    if (!update) return std::move(responder).respond(bridge::CommandReply::error_text(std::move(update).error().message));
    // No update is a success, answered with JSON null; only a failed check gives an error.
    if (!*update) return std::move(responder).respond(bridge::CommandReply::json("null"));
    auto pending = std::make_shared<PendingUpdate>(std::move(**update));
    // Stored before the reply, so the id is already valid when the page receives it. The local
    // pointer keeps the update alive for building the result below.
    const auto rid = web_view->resources().add(pending);
    // Invalid UTF-8, for instance in release notes, is replaced in the output; the default handler
    // would throw here and leave the call without this reply.
    std::move(responder).respond(bridge::CommandReply::json(
        update_check_result(rid, *pending).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace)));
  });
}

// Declared ahead because the group refers to the plug-in, while the plug-in holds the group by
// value.
class Updater;

// The command group "updater".
class UpdaterGroup final : public bridge::CommandGroup {
 public:
  explicit UpdaterGroup(Updater& updater) : updater_(updater) {}
  [[nodiscard]] std::string_view name() const override { return "updater"; }
  [[nodiscard]] bool handle(bridge::CommandInvocation& call) override;

 private:
  // Stays valid because the group is a member of the very plug-in it refers to.
  Updater& updater_;
};

class Updater final : public shell::Plugin {
 public:
  // The plug-in is not fully built when it is passed here, which works because the group's
  // constructor only stores the reference.
  Updater() : Plugin("updater"), group_(*this) {}

  [[nodiscard]] bridge::CommandGroup* command_group() override { return &group_; }
  // Read-only once the plug-in is initialised, and shared by every command running.
  [[nodiscard]] const std::shared_ptr<const UpdaterSettings>& settings() const { return settings_; }

 protected:
  [[nodiscard]] bool has_initialization() const override { return true; }
  // On failure `settings_` is left as it was, and the reader's error is passed on.
  [[nodiscard]] Result<void> read_settings(const nlohmann::json& entry) override {
    auto settings = read_updater_settings(entry);
    if (!settings) return std::unexpected(std::move(settings).error());
    settings_ = std::make_shared<const UpdaterSettings>(std::move(*settings));
    return {};
  }

 private:
  // Null until the settings have been read. Running checks hold their own share of the object.
  std::shared_ptr<const UpdaterSettings> settings_;
  UpdaterGroup group_;
};

// Defined after the plug-in class, whose members it calls. A check returns true even if it fails,
// since its error travels in the answer.
bool UpdaterGroup::handle(bridge::CommandInvocation& call) {
  if (call.command == "check") {
    check_command(updater_.settings(), *updater_.application(), call);
    return true;
  }
  auto* app = updater_.application();
  return app && handle_install_command(call, app->bridge().channels());
}

}  // namespace

// The plug-in class is local to this file, so callers hold it only through its base.
std::unique_ptr<shell::Plugin> build_updater() { return std::make_unique<Updater>(); }

}  // namespace quillora::plugins::updater
