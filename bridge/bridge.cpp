#include "bridge/bridge.h"

#include <cstdio>

#include <fmt/format.h>

#include "bridge/arguments.h"
#include "bridge/channel_group.h"
#include "bridge/event_group.h"
#include "bridge/message_handler.h"
#include "bridge/text.h"

namespace quillora::bridge {

CommandKey split_command_key(std::string_view key) {
  constexpr std::string_view prefix = "plugin:";
  if (key.size() < prefix.size() || !key.starts_with(prefix)) return {std::nullopt, key};
  const auto rest = key.substr(prefix.size());
  const auto bar = rest.find('|');
  if (bar == std::string_view::npos) return {rest, {}};
  const auto command = rest.substr(bar + 1);
  return {rest.substr(0, bar), command.substr(0, command.find('|'))};
}

std::string invoke_key_mismatch_line(std::string_view received, std::string_view own_key) {
  // A received text that holds this run's key (the key with something added) is given in pieces
  // around it, so the key itself is still never written.
  std::string shown;
  for (std::size_t at; !own_key.empty() && (at = received.find(own_key)) != std::string_view::npos;
       received.remove_prefix(at + own_key.size())) {
    shown += to_json_text(std::string(received.substr(0, at)));
    shown += " + (this run's key) + ";
  }
  shown += to_json_text(std::string(received));
  return fmt::format("the __VELTO_INVOKE_KEY__ of a page call did not match this run's invoke key; received {}\n", shown);
}

Bridge::Bridge(std::string invoke_key, const context::ShellConfig& config, context::AccessAuthority& authority,
               Poster& poster)
    : invoke_key_(std::move(invoke_key)),
      config_(config),
      authority_(authority),
      poster_(poster),
      scripts_(invoke_key_, {{"event", std::string(event_group_script())}}) {
  add_group(std::make_shared<EventGroup>(events_, poster_));
  add_group(std::make_shared<ChannelGroup>(channels_));
}

void Bridge::add_group(std::shared_ptr<CommandGroup> group) {
  for (const auto& existing : groups_) {
    if (existing->name() == group->name()) return;
  }
  groups_.push_back(std::move(group));
}

void Bridge::register_scheme(std::string scheme) {
  std::lock_guard lock(schemes_mutex_);
  schemes_.push_back(std::move(scheme));
}

void Bridge::web_view_closed(std::string_view label) {
  events_.table().remove_web_view(label);
  channels_.remove_web_view(label);
}

context::CallerOrigin Bridge::classify(const url::URL& address) const {
  std::lock_guard lock(schemes_mutex_);
  return context::classify_caller(address, config_, schemes_);
}

void Bridge::handle_command_request(const WebViewRef& web_view, CommandRequest request, Responder responder) {
  // 1. Local or remote, by the caller's address.
  const auto origin = classify(request.url);

  // 2. Only pages the shell prepared know this run's key. A stranger gets no answer at all.
  if (request.invoke_key != invoke_key_) {
    const auto line = invoke_key_mismatch_line(request.invoke_key, invoke_key_);
    std::fwrite(line.data(), 1, line.size(), stderr);
    std::fflush(stderr);
    return;
  }

  // 3-4. The grants of the key that admit this caller, web view and window.
  std::optional<std::vector<const context::CommandGrant*>> grants;
  bool app_permissions = false;
  {
    std::lock_guard lock(authority_mutex_);
    grants = authority_.match_grants(request.command, web_view->window_label(), web_view->label(), origin);
    app_permissions = authority_.app_permissions;
  }

  // 5-6. Refuse what no grant allows; the channel fetch needs none.
  const auto key = split_command_key(request.command);
  if ((key.group || !origin.is_local() || app_permissions) && request.command != channel_fetch_command && !grants) {
    std::move(responder).respond(CommandReply::error_text(fmt::format("Command {} not allowed by ACL", request.command)));
    return;
  }

  // 7. Dispatch to the group, or to the own commands (there are none).
  CommandInvocation call{
      .web_view = web_view,
      .command = std::string(key.command),
      .body = std::move(request.body),
      .headers = std::move(request.headers),
      .responder = std::move(responder),
      .callback = request.callback,
      .error = request.error,
      .key = request.command,
      .grants = std::move(grants),
  };
  if (!key.group) {
    answer_error_text(call, fmt::format("Command {} not found", request.command));
    return;
  }
  if (dispatch_) {
    if (!dispatch_(*key.group, call)) answer_error_text(call, fmt::format("Command {} not found", call.command));
    return;
  }
  for (const auto& group : groups_) {
    if (group->name() != *key.group) continue;
    if (!group->handle(call)) answer_error_text(call, fmt::format("Command {} not found", call.command));
    return;
  }
  answer_error_text(call, fmt::format("plugin {} not found", *key.group));
}

}  // namespace quillora::bridge
