/*
 * Ties the "restart" command to the application's relaunch: the plug-in owns the command group,
 * and the group looks the application up through its plug-in on each call.
 */
#include "plugins/process/process.h"

#include "bridge/ports.h"
#include "shell/application.h"
#include "shell/relaunch.h"

namespace quillora::plugins::process {
namespace {

// "restart", run on the main thread as the bridge hands it over.
class ProcessGroup final : public bridge::CommandGroup {
 public:
  explicit ProcessGroup(const shell::Plugin& plugin) : plugin_(plugin) {}
  [[nodiscard]] std::string_view name() const override { return "process"; }
  [[nodiscard]] bool handle(bridge::CommandInvocation& call) override {
    shell::Application* app = plugin_.application();
    // False, with the responder left unused, for any other command and while the plug-in has no
    // application.
    if (call.command != "restart" || !app) return false;
    shell::request_relaunch(*app);
    std::move(call.responder).respond(bridge::CommandReply::json("null"));
    return true;
  }

 private:
  const shell::Plugin& plugin_;
};

class ProcessControl final : public shell::Plugin {
 public:
  // ProcessGroup's constructor only stores the reference, so it can take *this before this object
  // is fully built.
  ProcessControl() : Plugin("process"), group_(*this) {}
  [[nodiscard]] bridge::CommandGroup* command_group() override { return &group_; }

 protected:
  [[nodiscard]] bool has_initialization() const override { return true; }
  [[nodiscard]] Result<void> read_settings(const nlohmann::json& entry) override { return expect_null(entry); }

 private:
  ProcessGroup group_;
};

}  // namespace

std::unique_ptr<shell::Plugin> init_process_control() { return std::make_unique<ProcessControl>(); }

}  // namespace quillora::plugins::process
