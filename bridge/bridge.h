// The page bridge of one run: this run's invoke key, the permission check and dispatch of every
// page command, the command groups, events and data channels. The shell makes one when the
// application starts and hands every `CommandRequest` of both transports to
// `handle_command_request` on the main thread.
//
//   Bridge bridge(key, context.config, context.authority, poster);
//   bridge.add_group(std::make_shared<WindowGroup>(...));
//   bridge.handle_command_request(view, std::move(request), std::move(responder));
#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "bridge/channels.h"
#include "bridge/events.h"
#include "bridge/init_scripts.h"
#include "bridge/ports.h"
#include "context/access_authority.h"
#include "context/shell_config.h"

namespace quillora::bridge {

// A command key split into its group and command: "plugin:window|close" gives "window" and
// "close"; a key without "plugin:" has no group (an own command).
struct CommandKey {
  std::optional<std::string_view> group;
  std::string_view command;
};
[[nodiscard]] CommandKey split_command_key(std::string_view key);

// The line written to standard error when a call's invoke key is wrong: it gives the received key
// (as a JSON string, so it stays one line) and never this run's key `own_key`, not even inside a
// received text that holds it.
[[nodiscard]] std::string invoke_key_mismatch_line(std::string_view received, std::string_view own_key);

class Bridge {
 public:
  // `authority` and `config` live as long as the bridge; the bridge holds the authority's lock.
  Bridge(std::string invoke_key, const context::ShellConfig& config, context::AccessAuthority& authority, Poster& poster);
  Bridge(const Bridge&) = delete;
  Bridge& operator=(const Bridge&) = delete;

  [[nodiscard]] const std::string& invoke_key() const { return invoke_key_; }

  // Adds a command group; names are unique (a second group of a name replaces nothing and is
  // ignored). The bridge starts with its own groups "event" and "__VELTO_CHANNEL__".
  void add_group(std::shared_ptr<CommandGroup> group);

  // Hands group dispatch to the shell instead of the bridge's own list: `dispatch` runs the
  // handler of the named group and gives its result, or answers "plugin {} not found" itself and
  // gives true when there is no such group. The shell then registers `EventGroup` and
  // `ChannelGroup` (over `events()`, `channels()` and `poster()`) among its groups.
  using GroupDispatch = std::function<bool(std::string_view group, CommandInvocation& call)>;
  void set_group_dispatch(GroupDispatch dispatch) { dispatch_ = std::move(dispatch); }

  // The page scripts of the registered groups that have one, in the shell's group order; the
  // event group's script is the bridge's own and is given here by the shell like the others.
  void set_group_scripts(const std::vector<GroupScript>& scripts) { scripts_ = InitScripts(invoke_key_, scripts); }
  // Every script to inject at document start into a web view with these labels.
  [[nodiscard]] std::vector<std::string> init_scripts(std::string_view window_label, std::string_view web_view_label) const {
    return scripts_.for_web_view(window_label, web_view_label);
  }
  // Registers a URI scheme whose pages count as local callers.
  void register_scheme(std::string scheme);

  // Checks a page call and runs it: answers through `responder` once, or never when the invoke key
  // is wrong. Runs on the main thread.
  void handle_command_request(const WebViewRef& web_view, CommandRequest request, Responder responder);

  // Forgets the listeners and stored channel bodies of a web view that closed.
  void web_view_closed(std::string_view label);

  Events& events() { return events_; }
  ChannelStore& channels() { return channels_; }
  Poster& poster() { return poster_; }

  // Converted scope lists for a command: see scopes.h.
  context::AccessAuthority& authority() { return authority_; }
  std::mutex& authority_mutex() { return authority_mutex_; }

 private:
  [[nodiscard]] context::CallerOrigin classify(const url::URL& address) const;

  std::string invoke_key_;
  const context::ShellConfig& config_;
  context::AccessAuthority& authority_;
  std::mutex authority_mutex_;
  Poster& poster_;
  mutable std::mutex schemes_mutex_;
  std::vector<std::string> schemes_;
  std::vector<std::shared_ptr<CommandGroup>> groups_;
  GroupDispatch dispatch_;
  InitScripts scripts_;
  Events events_;
  ChannelStore channels_;
};

}  // namespace quillora::bridge
