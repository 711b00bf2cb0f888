// Fuzzes the "ipc" message handler's text parsing and the scripts written for its answers.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "bridge/message_handler.h"
#include "bridge/script_text.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace quillora::bridge;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  static const url::URL caller = *url::parse("https://quillora.example/");
  auto message = parse_ipc_message(text, caller);
  if (!message) {
    (void)json_error_script(message.error().message);
    return 0;
  }
  (void)message_answer(*message, CommandReply::json(std::string(text)));
  (void)message_answer(*message, CommandReply::error(std::get<JsonBody>(message->request.body).value()));
  const auto quoted = single_quoted(text);
  if (quoted.size() < 2 || quoted.front() != '\'' || quoted.back() != '\'') __builtin_trap();
  return 0;
}
