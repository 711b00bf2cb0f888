#include "src/lib/setup_hook.h"

#include "plugins/process/process.h"
#include "plugins/updater/updater_plugin.h"

namespace quillora {

Result<void> setup_hook(shell::Application& app) {
  if (auto added = app.add_plugin(plugins::updater::build_updater()); !added) return added;
  if (auto added = app.add_plugin(plugins::process::init_process_control()); !added) return added;
  return {};
}

}  // namespace quillora
