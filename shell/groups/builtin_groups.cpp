#include "shell/groups/builtin_groups.h"

#include "bridge/channel_group.h"
#include "bridge/event_group.h"
#include "bridge/init_scripts.h"
#include "bridge/ports.h"

namespace quillora::shell {
namespace {

// A group that is present and named but serves no command yet: every call of it is answered
// "Command {} not found".
class EmptyGroup final : public bridge::CommandGroup {
 public:
  explicit EmptyGroup(std::string_view name) : name_(name) {}
  [[nodiscard]] std::string_view name() const override { return name_; }
  [[nodiscard]] bool handle(bridge::CommandInvocation&) override { return false; }

 private:
  std::string_view name_;
};

}  // namespace

GroupPlugin::GroupPlugin(std::string name, std::unique_ptr<bridge::CommandGroup> group, std::optional<std::string> script)
    : Plugin(std::move(name)), group_(std::move(group)), script_(std::move(script)) {}

GroupPlugin::~GroupPlugin() = default;

std::vector<std::unique_ptr<Plugin>> builtin_groups(bridge::Bridge& bridge) {
  std::vector<std::unique_ptr<Plugin>> groups;
  for (const std::string_view name : builtin_group_names) {
    if (name == "event")
      groups.push_back(std::make_unique<GroupPlugin>(
          std::string(name), std::make_unique<bridge::EventGroup>(bridge.events(), bridge.poster()),
          std::string(bridge::event_group_script())));
    else if (name == "__VELTO_CHANNEL__")
      groups.push_back(
          std::make_unique<GroupPlugin>(std::string(name), std::make_unique<bridge::ChannelGroup>(bridge.channels())));
    else
      groups.push_back(std::make_unique<GroupPlugin>(std::string(name), std::make_unique<EmptyGroup>(name)));
  }
  return groups;
}

}  // namespace quillora::shell
