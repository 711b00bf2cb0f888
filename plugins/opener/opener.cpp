/*
 * Serves the page's requests to open an address in an outside program, and supplies the script for
 * link clicks. A request passes from the command group to a spawned task, which gathers the
 * scopes, checks the address against them and only then starts a launcher. The plug-in builds the
 * group during set_up, because the group needs the application's bridge.
 */
#include "plugins/opener/opener.h"

#include <cstddef>

#include "bridge/arguments.h"
#include "bridge/scopes.h"
#include "bridge/script_text.h"
#include "plugins/opener/launch.h"
#include "plugins/opener/scope.h"
#include "shell/application.h"

// Embedded at build time from link_click.js.
extern const unsigned char quillora_js_opener_link_click[];
extern const std::size_t quillora_js_opener_link_click_size;

namespace quillora::plugins::opener {
namespace {

// Opens `address` with the program `with` names, or with the default launchers when there is
// none or it is "inAppBrowser".
Result<void> open(const std::string& address, const std::optional<std::string>& with) {
  // An empty `with` is not the same as none: it goes on to start_detached, which finds no
  // candidate for an empty name and fails.
  if (!with || *with == "inAppBrowser") return open_with_default_launchers(address);
  return start_detached(*with, {address});
}

// Every step that can fail comes before the launch, so an error from the scopes, the arguments or
// the check means nothing was started. Scopes are resolved first, so their error wins over a
// missing "url".
Result<void> open_url(bridge::Bridge& bridge, const bridge::CommandInvocation& call) {
  auto command_scope = bridge::resolve_command_scope<ScopeEntry>(bridge, call, read_scope_entry);
  if (!command_scope) return std::unexpected(command_scope.error());
  auto global_scope = bridge::resolve_global_scope<ScopeEntry>(bridge, "opener", read_scope_entry);
  if (!global_scope) return std::unexpected(global_scope.error());
  const auto address = bridge::string_argument(call, "url");
  if (!address) return std::unexpected(address.error());
  const auto with = bridge::optional_string_argument(call, "with");
  if (!with) return std::unexpected(with.error());

  OpenerScope scope{std::move(command_scope->allow), std::move(command_scope->deny)};
  // The command's own entries and the plug-in's global ones are joined before the single check, so
  // a deny entry from either source is in front of it whichever source allowed the address. One
  // command entry and two global ones make a list of three.
  scope.allow.insert(scope.allow.end(), global_scope->allow.begin(), global_scope->allow.end());
  scope.deny.insert(scope.deny.end(), global_scope->deny.begin(), global_scope->deny.end());
  if (auto allowed = check_open_allowed(scope, *address, *with); !allowed) return allowed;
  return open(*address, *with);
}

class OpenerGroup final : public bridge::CommandGroup {
 public:
  explicit OpenerGroup(bridge::Bridge& bridge) : bridge_(bridge) {}

  [[nodiscard]] std::string_view name() const override { return "opener"; }

  // "open_path" and "reveal_item_in_dir" are granted to no page, so the permission check refuses
  // them before any group is asked; the group serves "open_url" alone.
  [[nodiscard]] bool handle(bridge::CommandInvocation& call) override {
    if (call.command != "open_url") return false;
    // Starting a launcher blocks until it has been executed or has failed, hence the task. The
    // task takes over `call` with its responder and holds the bridge by reference, so the bridge
    // must outlive it.
    bridge_.poster().spawn([&bridge = bridge_, call = std::move(call)]() mutable {
      auto opened = open_url(bridge, call);
      // open_url only reads `call`, so the responder is still here for exactly one answer, error
      // or null.
      if (!opened) return bridge::answer_error(call, opened.error());
      std::move(call.responder).respond(bridge::CommandReply::json("null"));
    });
    return true;
  }

 private:
  bridge::Bridge& bridge_;
};

class Opener final : public shell::Plugin {
 public:
  explicit Opener(LinkInterception interception) : Plugin("opener"), interception_(interception) {}

  // Null until set_up has made the group.
  [[nodiscard]] bridge::CommandGroup* command_group() override { return group_.get(); }
  [[nodiscard]] std::optional<std::string> page_script() const override {
    if (interception_ == LinkInterception::off) return std::nullopt;
    return std::string(link_click_script());
  }

 protected:
  [[nodiscard]] bool has_initialization() const override { return true; }
  [[nodiscard]] Result<void> read_settings(const nlohmann::json& entry) override {
    return store_settings(entry, read_opener_settings, settings_);
  }
  [[nodiscard]] Result<void> set_up(shell::Application& app) override {
    // The state gets its own copy of the settings, so settings_ stays usable here.
    app.state().manage(std::make_shared<OpenerState>(OpenerState{settings_}));
    group_ = make_opener_group(app.bridge());
    return {};
  }

 private:
  LinkInterception interception_;
  OpenerSettings settings_;
  std::unique_ptr<bridge::CommandGroup> group_;
};

}  // namespace

Result<OpenerSettings> read_opener_settings(const nlohmann::json& entry) {
  if (entry.is_null()) return OpenerSettings{};
  if (!entry.is_object()) return fail("invalid type: {}, expected an object", shell::describe_json_type(entry));
  OpenerSettings settings;
  // Null counts as absent and leaves the default in place; other values must be true or false, so
  // 0 or "true" fails. Members with other names are ignored.
  if (const auto found = entry.find("requireLiteralLeadingDot"); found != entry.end() && !found->is_null()) {
    if (!found->is_boolean())
      return fail("requireLiteralLeadingDot: invalid type: {}, expected a boolean", shell::describe_json_type(*found));
    settings.require_literal_leading_dot = found->get<bool>();
  }
  return settings;
}

std::string_view link_click_script() {
  return bridge::embedded_script(quillora_js_opener_link_click, quillora_js_opener_link_click_size);
}

std::unique_ptr<bridge::CommandGroup> make_opener_group(bridge::Bridge& bridge) {
  return std::make_unique<OpenerGroup>(bridge);
}

std::unique_ptr<shell::Plugin> build_opener(LinkInterception interception) {
  return std::make_unique<Opener>(interception);
}

}  // namespace quillora::plugins::opener
