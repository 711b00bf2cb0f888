// The shell's built-in command groups, as plug-ins in the order the shell adds them: "path",
// "event", "window", "webview", "app", "resources", "image", "menu", then the data-channel group
// "__VELTO_CHANNEL__". There is no "tray" group.
#pragma once

#include <memory>
#include <string_view>
#include <vector>

#include "shell/plugin.h"

namespace quillora::shell {

inline constexpr std::string_view builtin_group_names[] = {"path",      "event", "window", "webview",          "app",
                                                           "resources", "image", "menu",   "__VELTO_CHANNEL__"};

// A plug-in holding one command group, with its page script when it has one: no settings, no
// initialisation step.
class Application;

class GroupPlugin : public Plugin {
 public:
  GroupPlugin(std::string name, std::unique_ptr<bridge::CommandGroup> group,
              std::optional<std::string> script = std::nullopt);
  ~GroupPlugin() override;
  [[nodiscard]] bridge::CommandGroup* command_group() override { return group_.get(); }
  [[nodiscard]] std::optional<std::string> page_script() const override { return script_; }

 private:
  std::unique_ptr<bridge::CommandGroup> group_;
  std::optional<std::string> script_;
};

// The built-in groups of `app`, in the order above; "event" and "__VELTO_CHANNEL__" are the page
// bridge's.
[[nodiscard]] std::vector<std::unique_ptr<Plugin>> builtin_groups(Application& app);

}  // namespace quillora::shell
