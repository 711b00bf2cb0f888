// The plug-in store of the running application: the initialised plug-ins in order, behind one
// lock. Plug-ins are never removed while the program runs, except that adding one under a name
// already present replaces the earlier one (which goes, and the new one is appended at the end).
#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "shell/plugin.h"
#include "standards/base/result.h"

namespace quillora::shell {

// A plug-in whose initialisation failed: its name and the reason.
struct PluginInitializationError {
  std::string plugin;
  std::string reason;

  // "failed to initialize plugin `{}`: {}".
  [[nodiscard]] std::string message() const;
};

class PluginStore {
 public:
  // Initialises `plugin` with `entry` while holding the store's lock and, on success, appends it
  // (replacing a plug-in of the same name). On failure the plug-in is let go, the store is
  // unchanged, and the error reads "failed to initialize plugin `{}`: {}".
  [[nodiscard]] Result<void> add(Application& app, std::unique_ptr<Plugin> plugin, const nlohmann::json& entry);

  // Appends `plugin` without initialising it, replacing one of the same name.
  void append(std::unique_ptr<Plugin> plugin);

  // Initialises every plug-in in list order, the first failure stopping; `settings` gives each
  // one's entry. Plug-ins already initialised do not run their step again.
  [[nodiscard]] std::expected<void, PluginInitializationError> initialize_all(Application& app,
                                            const std::function<const nlohmann::json&(std::string_view)>& settings);

  // The plug-in named `name`, or null. The pointer stays valid while the plug-in is in the store.
  [[nodiscard]] std::shared_ptr<Plugin> find(std::string_view name) const;
  // The plug-ins in list order (a copy made under the lock).
  [[nodiscard]] std::vector<std::shared_ptr<Plugin>> list() const;
  [[nodiscard]] std::vector<std::string> names() const;

 private:
  void append_locked(std::shared_ptr<Plugin> plugin);

  mutable std::mutex plugins_mutex_;  // guards plugins_; held while a plug-in initialises
  std::vector<std::shared_ptr<Plugin>> plugins_;
};

}  // namespace quillora::shell
