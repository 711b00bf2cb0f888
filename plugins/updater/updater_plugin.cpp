#include "plugins/updater/updater_plugin.h"

#include "bridge/ports.h"
#include "plugins/updater/arguments.h"
#include "plugins/updater/install_commands.h"
#include "plugins/updater/pending_update.h"
#include "shell/application.h"

namespace quillora::plugins::updater {
namespace {

class Updater;

// The command group "updater".
class UpdaterGroup final : public bridge::CommandGroup {
 public:
  explicit UpdaterGroup(Updater& updater) : updater_(updater) {}
  [[nodiscard]] std::string_view name() const override { return "updater"; }
  [[nodiscard]] bool handle(bridge::CommandInvocation& call) override;

 private:
  Updater& updater_;
};

class Updater final : public shell::Plugin {
 public:
  Updater() : Plugin("updater"), group_(*this) {}

  [[nodiscard]] bridge::CommandGroup* command_group() override { return &group_; }

 protected:
  [[nodiscard]] bool has_initialization() const override { return true; }
  [[nodiscard]] Result<void> read_settings(const nlohmann::json& entry) override {
    return store_settings(entry, read_updater_settings, settings_);
  }

 private:
  UpdaterSettings settings_;
  UpdaterGroup group_;
};

bool UpdaterGroup::handle(bridge::CommandInvocation& call) {
  auto* app = updater_.application();
  return app && handle_install_command(call, app->bridge().channels());
}

}  // namespace

std::unique_ptr<shell::Plugin> build_updater() { return std::make_unique<Updater>(); }

}  // namespace quillora::plugins::updater
