// The "ipc" script message handler road, without the toolkit: parsing one message text into a
// `CommandRequest`, the console error for a message that does not parse, and the scripts that
// answer a call by evaluation in the page.
#pragma once

#include <string>
#include <string_view>

#include "bridge/ports.h"
#include "standards/base/result.h"

namespace quillora::bridge {

inline constexpr std::string_view channel_fetch_command = "plugin:__VELTO_CHANNEL__|fetch";

// A parsed message: the request and whether the page said its custom scheme is blocked.
struct IpcMessage {
  CommandRequest request;
  bool custom_protocol_ipc_blocked = false;
};

// Parses a message text; `caller` is the address of the document that sent it. The error is the
// reader's message.
[[nodiscard]] Result<IpcMessage> parse_ipc_message(std::string_view text, url::URL caller);

// The script that reports a message that did not parse: a console error "JSON error: <message>".
[[nodiscard]] std::string json_error_script(std::string_view message);

// How a reply on this road reaches the page.
struct MessageAnswer {
  enum class Road { script, reply_channel };
  Road road = Road::script;
  std::string script;  // for Road::script: the "runCallback" call to evaluate
};

// Chooses the road of `reply` to a message: a bytes success, or JSON that begins with "{" or "[",
// goes through a one-shot reply channel unless the scheme was blocked or the call was the channel
// fetch itself; everything else is a "runCallback" script.
[[nodiscard]] MessageAnswer message_answer(const IpcMessage& message, const CommandReply& reply);

}  // namespace quillora::bridge
