#include "bridge/message_handler.h"

#include <fmt/format.h>

#include "bridge/arguments.h"
#include "bridge/script_text.h"
#include "bridge/text.h"

namespace quillora::bridge {
namespace {

using nlohmann::json;

Result<const json*> member(const json& object, const char* name) {
  const auto found = object.find(name);
  if (found == object.end()) return fail("missing field `{}`", name);
  return &*found;
}

Result<std::string> string_member(const json& object, const char* name) {
  auto value = member(object, name);
  if (!value) return std::unexpected(value.error());
  if (!(*value)->is_string()) return fail("invalid type for `{}`: expected a string", name);
  return (*value)->get<std::string>();
}

Result<std::uint32_t> id_member(const json& object, const char* name) {
  auto value = member(object, name);
  if (!value) return std::unexpected(value.error());
  auto id = read_u32(**value);
  if (!id) return fail("{} for `{}`", id.error().message, name);
  return *id;
}

Result<void> read_options(const json& message, IpcMessage& out) {
  const auto options = message.find("options");
  if (options == message.end() || options->is_null()) return {};
  if (!options->is_object()) return fail("invalid type for `options`: expected an object");
  if (const auto headers = options->find("headers"); headers != options->end() && !headers->is_null()) {
    if (!headers->is_object()) return fail("invalid type for `options.headers`: expected an object");
    for (const auto& [name, value] : headers->items()) {
      if (!value.is_string()) return fail("invalid type for header `{}`: expected a string", name);
      out.request.headers.add(name, value.get<std::string>());
    }
  }
  if (const auto blocked = options->find("customProtocolIpcBlocked"); blocked != options->end() && !blocked->is_null()) {
    if (!blocked->is_boolean()) return fail("invalid type for `options.customProtocolIpcBlocked`: expected a boolean");
    out.custom_protocol_ipc_blocked = blocked->get<bool>();
  }
  return {};
}

}  // namespace

Result<IpcMessage> parse_ipc_message(std::string_view text, url::URL caller) {
  json message;
  try {
    message = json::parse(text);
  } catch (const json::exception& e) {
    return fail("{}", e.what());
  }
  if (!message.is_object()) return fail("invalid type: expected a message object");

  IpcMessage out;
  auto& request = out.request;
  auto command = string_member(message, "cmd");
  if (!command) return std::unexpected(command.error());
  request.command = std::move(*command);
  auto callback = id_member(message, "callback");
  if (!callback) return std::unexpected(callback.error());
  request.callback = *callback;
  auto error = id_member(message, "error");
  if (!error) return std::unexpected(error.error());
  request.error = *error;
  // The payload moves out of the parsed message: a large argument is not copied.
  const auto payload = message.find("payload");
  if (payload == message.end()) return fail("missing field `{}`", "payload");
  request.body = std::move(*payload);
  auto key = string_member(message, "__VELTO_INVOKE_KEY__");
  if (!key) return std::unexpected(key.error());
  request.invoke_key = std::move(*key);
  if (auto options = read_options(message, out); !options) return std::unexpected(options.error());

  request.url = std::move(caller);
  return out;
}

std::string json_error_script(std::string_view message) {
  return fmt::format("console.error({})", single_quoted(fmt::format("JSON error: {}", utf8_lossy(message))));
}

MessageAnswer message_answer(const IpcMessage& message, const CommandReply& reply) {
  const auto& request = message.request;
  const bool may_use_channel = !message.custom_protocol_ipc_blocked && request.command != channel_fetch_command;
  struct Visitor {
    const CommandRequest& request;
    bool may_use_channel;
    MessageAnswer operator()(const CommandReply::Error& error) const {
      return {MessageAnswer::Road::script, run_callback_script(request.error, json_for_script(to_json_text(error.value)))};
    }
    MessageAnswer operator()(const Bytes& bytes) const {
      if (may_use_channel) return {MessageAnswer::Road::reply_channel, {}};
      return {MessageAnswer::Road::script, run_callback_script(request.callback, json_for_script(json_byte_array(bytes)))};
    }
    MessageAnswer operator()(const CommandReply::Json& json) const {
      const bool structured = !json.text.empty() && (json.text.front() == '{' || json.text.front() == '[');
      if (structured && may_use_channel) return {MessageAnswer::Road::reply_channel, {}};
      return {MessageAnswer::Road::script, run_callback_script(request.callback, json_for_script(json.text))};
    }
  };
  return std::visit(Visitor{request, may_use_channel}, reply.value());
}

}  // namespace quillora::bridge
