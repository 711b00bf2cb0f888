// Fuzzes the "ipc" scheme's request parsing: the input is a method line, an address line, header
// lines ("name: value") up to an empty line, then the body.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "bridge/ipc_scheme.h"

namespace {

std::string_view next_line(std::string_view& input) {
  const auto end = input.find('\n');
  const auto line = input.substr(0, end);
  input.remove_prefix(end == std::string_view::npos ? input.size() : end + 1);
  return line;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace quillora::bridge;
  std::string_view input(reinterpret_cast<const char*>(data), size);
  const auto method = next_line(input);
  const auto uri = next_line(input);
  Headers headers;
  while (!input.empty()) {
    const auto line = next_line(input);
    if (line.empty()) break;
    const auto colon = line.find(':');
    headers.add(std::string(line.substr(0, colon)),
                colon == std::string_view::npos ? std::string() : std::string(line.substr(colon + 1)));
  }
  auto route = route_ipc_request(method, uri, headers, std::string(input), WebViewPresent::yes);
  if (auto* response = std::get_if<IpcResponse>(&route)) {
    // Every answer of the scheme can be read by the page, and a failure has its text.
    if (response->headers.size() < 3) __builtin_trap();
    if (response->status == 500 && response->body.empty()) __builtin_trap();
  } else {
    (void)ipc_reply_response(CommandReply::error_text(std::get<CommandRequest>(route).command));
  }
  return 0;
}
