/*
 * Serves four page commands by checking their arguments and passing them on to Events. handle()
 * picks a function by command name and spawns a task that owns the invocation; the function
 * returns a JSON value or an error, and answer() turns either into the reply. The first argument
 * that fails ends the command before Events is touched.
 */
#include "bridge/event_group.h"

#include <memory>

#include "bridge/arguments.h"

namespace quillora::bridge {
namespace {

Result<std::string> event_argument(const CommandInvocation& call) {
  auto name = string_argument(call, "event");
  if (!name) return name;
  if (!is_valid_event_name(*name)) return std::unexpected(argument_error(call, "event", invalid_event_name_reason));
  return name;
}

Result<EventTarget> target_argument(const CommandInvocation& call) {
  auto value = required_argument(call, "target");
  if (!value) return std::unexpected(value.error());
  auto target = EventTarget::from_json(*value);
  if (!target) return std::unexpected(argument_error(call, "target", target.error().message));
  return target;
}

// The payload's text as the page wrote it: it was checked when the body arrived, and goes to the
// listeners without being read.
Result<std::string_view> payload_argument(const CommandInvocation& call) {
  // A call without a payload sends the JSON text null, so listeners still get a well-formed value.
  auto text = optional_member_text(call, "payload");
  if (!text) return std::unexpected(text.error());
  return text->value_or("null");
}

void answer(CommandInvocation& call, const Result<nlohmann::json>& result) {
  if (!result) return answer_error(call, result.error());
  // Replying moves the responder out of the call, so the call cannot be answered again afterwards.
  std::move(call.responder).respond(CommandReply::json_value(*result));
}

Result<nlohmann::json> listen(Events& events, CommandInvocation& call) {
  auto event = event_argument(call);
  if (!event) return std::unexpected(event.error());
  auto target = target_argument(call);
  if (!target) return std::unexpected(target.error());
  auto handler = u32_argument(call, "handler");
  if (!handler) return std::unexpected(handler.error());
  auto id = events.register_page_listener(*call.web_view, *event, *target, *handler);
  if (!id) return std::unexpected(id.error());
  // The id becomes a JSON number, which the page hands back as "eventId" to unlisten.
  return *id;
}

Result<nlohmann::json> unlisten(Events& events, CommandInvocation& call) {
  auto event = event_argument(call);
  if (!event) return std::unexpected(event.error());
  auto id = u32_argument(call, "eventId");
  if (!id) return std::unexpected(id.error());
  // Removal reports nothing, so an id that is unknown or already removed is answered with null
  // like any other.
  events.remove_page_listener(*event, *id);
  return nullptr;
}

Result<nlohmann::json> emit(Events& events, CommandInvocation& call) {
  auto event = event_argument(call);
  if (!event) return std::unexpected(event.error());
  auto payload = payload_argument(call);
  if (!payload) return std::unexpected(payload.error());
  // The emission goes to the web views that the caller's web_views() lists, not just to the caller
  // itself.
  if (auto sent = events.emit_event(*call.web_view, *event, *payload); !sent) return std::unexpected(sent.error());
  return nullptr;
}

Result<nlohmann::json> emit_to(Events& events, CommandInvocation& call) {
  // The target is read before the event name, so a call with both wrong is answered with the
  // target's error.
  auto target = target_argument(call);
  if (!target) return std::unexpected(target.error());
  auto event = event_argument(call);
  if (!event) return std::unexpected(event.error());
  auto payload = payload_argument(call);
  if (!payload) return std::unexpected(payload.error());
  if (auto sent = events.emit_event_to(*call.web_view, *target, *event, *payload); !sent) {
    return std::unexpected(sent.error());
  }
  return nullptr;
}

}  // namespace

bool EventGroup::handle(CommandInvocation& call) {
  using Command = Result<nlohmann::json> (*)(Events&, CommandInvocation&);
  Command command = nullptr;
  if (call.command == "listen") command = listen;
  else if (call.command == "unlisten") command = unlisten;
  else if (call.command == "emit") command = emit;
  else if (call.command == "emit_to") command = emit_to;
  else return false;

  // The call is moved only once its name is known; on a false return it is still whole for the
  // caller. The task binds the Events object itself rather than this group, so Events must outlive
  // every spawned task, while the group need not.
  poster_.spawn([&events = events_, command, call = std::move(call)]() mutable { answer(call, command(events, call)); });
  return true;
}

}  // namespace quillora::bridge
