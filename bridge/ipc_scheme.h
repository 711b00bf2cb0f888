// The "ipc" custom scheme, without the toolkit: the shell hands over a request (method, address,
// headers, body) and gets back either an answer to send at once or a `CommandRequest` to check and
// dispatch; replies become answers with `ipc_reply_response`. Every answer carries the CORS headers
// that let the page read it.
//
//   auto route = route_ipc_request("POST", uri, headers, body, WebViewPresent::yes);
//   if (auto* answer = std::get_if<IpcResponse>(&route)) send(*answer);
//   else handle_command_request(view, std::get<CommandRequest>(std::move(route)), responder);
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "bridge/ports.h"
#include "standards/base/result.h"

namespace quillora::bridge {

// One answer of the scheme.
struct IpcResponse {
  int status = 200;
  std::vector<std::pair<std::string, std::string>> headers;
  Bytes body;

  friend bool operator==(const IpcResponse&, const IpcResponse&) = default;
};

// Parses a POST on the scheme into a `CommandRequest`. `path` is the path of the request address
// with its leading "/" (no query); a JSON body's text becomes the request's body as it is. The
// first problem gives the error text of the 500 answer.
[[nodiscard]] Result<CommandRequest> parse_ipc_request(std::string_view path, Headers headers, std::string body);

// The path of a request address "ipc://localhost/<path>?<query>#<fragment>", with its "/".
[[nodiscard]] std::string_view ipc_request_path(std::string_view uri);

enum class WebViewPresent { no, yes };

// Decides what to do with one request of the scheme: answer at once (OPTIONS, other methods, a
// missing web view, a request that does not parse) or hand the parsed request to the check.
[[nodiscard]] std::variant<IpcResponse, CommandRequest> route_ipc_request(std::string_view method, std::string_view uri,
                                                                          Headers headers, std::string body,
                                                                          WebViewPresent web_view);

// The answers of the scheme.
[[nodiscard]] IpcResponse ipc_preflight_response();
[[nodiscard]] IpcResponse ipc_text_response(int status, std::string_view text);
// The answer of a reply; a bytes or JSON body is moved into it.
[[nodiscard]] IpcResponse ipc_reply_response(CommandReply reply);

}  // namespace quillora::bridge
