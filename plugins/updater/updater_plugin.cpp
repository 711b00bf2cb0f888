#include "plugins/updater/updater_plugin.h"

#include "plugins/updater/arguments.h"
#include "plugins/updater/pending_update.h"

namespace quillora::plugins::updater {
namespace {

class Updater final : public shell::Plugin {
 public:
  Updater() : Plugin("updater") {}

 protected:
  [[nodiscard]] bool has_initialization() const override { return true; }
  [[nodiscard]] Result<void> read_settings(const nlohmann::json& entry) override {
    return store_settings(entry, read_updater_settings, settings_);
  }

 private:
  UpdaterSettings settings_;
};

}  // namespace

std::unique_ptr<shell::Plugin> build_updater() { return std::make_unique<Updater>(); }

}  // namespace quillora::plugins::updater
