/*
 * Wires the deep-link state into the shell as a plug-in and answers the page's query for the
 * current link. Settings are read first, then set_up turns them into a shared DeepLinkState, which
 * the command group later looks up through the application on each call.
 */
#include "plugins/deep_link/deep_link.h"

#include "bridge/ports.h"
#include "shell/application.h"

namespace quillora::plugins::deep_link {
namespace {

// "get_current" is the group's one command; declaring or querying the program as a scheme's
// handler is not offered (the grants refuse those commands before they reach any group).
class DeepLinkGroup final : public bridge::CommandGroup {
 public:
  explicit DeepLinkGroup(const shell::Plugin& plugin) : plugin_(plugin) {}
  [[nodiscard]] std::string_view name() const override { return "deep-link"; }
  [[nodiscard]] bool handle(bridge::CommandInvocation& call) override {
    shell::Application* app = plugin_.application();
    if (call.command != "get_current" || !app) return false;
    app->poster().spawn([state = app->state().find<DeepLinkState>(), call = std::move(call)]() mutable {
      const auto current = state ? state->current() : std::nullopt;
      std::move(call.responder)
          .respond(bridge::CommandReply::json_value(current ? nlohmann::json(*current) : nlohmann::json(nullptr)));
    });
    return true;
  }

 private:
  const shell::Plugin& plugin_;
};

class DeepLink final : public shell::Plugin {
 public:
  DeepLink() : Plugin("deep-link"), group_(*this) {}
  [[nodiscard]] bridge::CommandGroup* command_group() override { return &group_; }

 protected:
  [[nodiscard]] bool has_initialization() const override { return true; }
  [[nodiscard]] Result<void> read_settings(const nlohmann::json& entry) override {
    return store_settings(entry, read_deep_link_settings, settings_);
  }
  [[nodiscard]] Result<void> set_up(shell::Application& app) override {
    // This spends settings_, so set_up relies on read_settings having filled it and can't run
    // twice on the same settings.
    auto state = std::make_shared<DeepLinkState>(std::move(settings_), [&app](std::string payload) {
      (void)app.bridge().events().emit_event(app, new_url_event, payload);
    });
    // Searching before manage() means whoever finds the state already sees the launch's link.
    state->find_deep_link_in_arguments(app.start_environment().arguments);
    app.state().manage(std::move(state));
    return {};
  }

 private:
  std::optional<DeepLinkSettings> settings_;
  DeepLinkGroup group_;
};

}  // namespace

std::unique_ptr<shell::Plugin> init_deep_link() { return std::make_unique<DeepLink>(); }

}  // namespace quillora::plugins::deep_link
