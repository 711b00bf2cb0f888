// Building and running the window shell.
//
//   auto builder = shell::new_shell_builder();               // makes this run's invoke key
//   builder->register_plugin(make_single_instance(...)).setup(setup_hook);
//   auto status = shell::run_shell(std::move(*builder), std::move(context), argc, argv);
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "context/application_context.h"
#include "shell/plugin.h"
#include "shell/plugin_store.h"
#include "standards/base/result.h"

namespace quillora::shell {

// Runs once, on the main thread, when the event loop is ready and the start-up windows exist.
using SetupHook = std::function<Result<void>(Application&)>;

class ShellBuilder {
 public:
  ShellBuilder(ShellBuilder&&) noexcept = default;
  ShellBuilder& operator=(ShellBuilder&&) noexcept = default;

  // Adds `plugin` at the end of the list, first removing one of the same name. Nothing is
  // initialised before the shell runs.
  ShellBuilder& register_plugin(std::unique_ptr<Plugin> plugin);
  // Replaces the setup hook (the default does nothing and succeeds).
  ShellBuilder& setup(SetupHook hook);

  // The key every page command of this run must carry.
  [[nodiscard]] const std::string& invoke_key() const { return invoke_key_; }
  [[nodiscard]] std::vector<std::string> plugin_names() const;

 private:
  friend Result<ShellBuilder> new_shell_builder();
  friend struct ShellRun;
  explicit ShellBuilder(std::string invoke_key) : invoke_key_(std::move(invoke_key)) {}

  std::vector<std::unique_ptr<Plugin>> plugins_;
  SetupHook setup_hook_ = [](Application&) -> Result<void> { return {}; };
  std::string invoke_key_;
};

// A builder with the defaults and a new invoke key: 16 bytes of the system's random source in
// Z85 (20 characters). Fails when the random source does.
[[nodiscard]] Result<ShellBuilder> new_shell_builder();

// An error of building or starting the running application.
struct ShellError {
  enum class Kind { plugin_initialization };
  Kind kind;
  PluginInitializationError plugin;

  // The error with its kind and fields:
  // PluginInitialization { plugin: "single-instance", reason: "..." }.
  [[nodiscard]] std::string structured() const;
};

// Builds the running application from `builder` and `context` and runs it on the calling thread,
// which becomes the main thread: the toolkit, the built-in command groups, the plug-ins in list
// order, then the start-up windows, the asset table's set-up and the setup hook, and the event
// loop until the last window is gone. Gives the exit status of the process (a fatal start-up
// failure has been reported and gives 101), or the error that stopped the building.
[[nodiscard]] std::expected<int, ShellError> run_shell(ShellBuilder builder,
                                                       context::ApplicationContext context, int argc, char** argv);

}  // namespace quillora::shell
