/*
 * Turns one request of the scheme into a finished answer or a CommandRequest, and a command's
 * reply back into an answer. route_ipc_request settles the method and the web view first, then
 * cuts the path from the address and lets parse_ipc_request read headers and body; a parse failure
 * becomes a plain-text 500. The answer builders share add_cors_headers, and the one state kept
 * between calls is a per-thread copy of the last origin that parsed.
 */
#include "bridge/ipc_scheme.h"

#include "bridge/text.h"

namespace quillora::bridge {
namespace {

using Answer = std::variant<IpcResponse, CommandRequest>;

void add_cors_headers(IpcResponse& response) {
  response.headers.emplace_back("Access-Control-Allow-Origin", "*");
  // A page on another origin can read a custom response header only when it is named here; without
  // this line it could not tell the "ok" of ipc_reply_response from "error".
  response.headers.emplace_back("Access-Control-Expose-Headers", "Velto-Response");
}

Bytes to_bytes(std::string_view text) { return Bytes(text.begin(), text.end()); }

// A required header that must be visible ASCII; `names` gives the texts of its two failures.
Result<std::string_view> required_header(const Headers& headers, std::string_view name, std::string_view missing,
                                         std::string_view not_a_string) {
  // The result is a view into `headers`, so it must be copied before the headers are moved away.
  const auto value = headers.find(name);
  if (!value) return fail("{}", missing);
  if (!is_visible_ascii(*value)) return fail("{}", not_a_string);
  return *value;
}

Result<std::uint32_t> callback_header(const Headers& headers, std::string_view name, std::string_view label) {
  // The error texts are built only when they are needed.
  const auto value = headers.find(name);
  if (!value) return fail("missing {} header", name);
  if (!is_visible_ascii(*value)) return fail("Velto {} header value must be a string", label);
  const auto number = parse_u32(*value);
  if (!number) return fail("Velto {} header value must be a numeric string", label);
  return *number;
}

}  // namespace

std::string_view ipc_request_path(std::string_view uri) {
  if (const auto scheme_end = uri.find("://"); scheme_end != std::string_view::npos) {
    uri.remove_prefix(scheme_end + 3);
    const auto path_start = uri.find_first_of("/?#");
    uri.remove_prefix(path_start == std::string_view::npos ? uri.size() : path_start);
  }
  return uri.substr(0, uri.find_first_of("?#"));
}

Result<CommandRequest> parse_ipc_request(std::string_view path, Headers headers, std::string body) {
  CommandRequest request;

  // Only one slash is dropped, and before decoding, so an encoded slash (%2F) at the front stays
  // part of the command name.
  if (path.starts_with('/')) path.remove_prefix(1);
  request.command = percent_decode_lossy(path);

  std::optional<std::string> essence;
  // A missing Content-Type, or one that is not visible ASCII, leaves `essence` empty and the body
  // is taken as raw bytes. Only a readable value that has no media type essence is an error.
  if (const auto value = headers.find("Content-Type"); value && is_visible_ascii(*value)) {
    essence = media_type_essence(*value);
    if (!essence) return fail("unknown content type");
  }
  const std::string_view content_type = essence ? std::string_view(*essence) : "application/octet-stream";

  auto key = required_header(headers, "Velto-Invoke-Key", "missing Velto-Invoke-Key header",
                             "Velto invoke key header value must be a string");
  if (!key) return std::unexpected(key.error());
  request.invoke_key = std::string(*key);

  auto origin = required_header(headers, "Origin", "missing Origin header", "Origin header value must be a string");
  if (!origin) return std::unexpected(origin.error());
  // A page sends the same origin with every call: the last one parsed on this thread is kept.
  thread_local std::string last_origin;
  thread_local url::URL last_caller;
  // The cache starts out as an empty string, so an empty Origin would match it and pass with a
  // default URL; the first test sends it to the parser instead.
  if (origin->empty() || *origin != last_origin) {
    auto caller = url::parse(*origin);
    if (!caller) return fail("Origin header is not a valid URL");
    // Both halves of the cache change only after the parse has succeeded, so a bad Origin leaves
    // the earlier pair matching.
    last_origin = std::string(*origin);
    last_caller = std::move(*caller);
  }
  request.url = last_caller;

  auto callback = callback_header(headers, "Velto-Callback", "callback");
  if (!callback) return std::unexpected(callback.error());
  request.callback = *callback;
  auto error = callback_header(headers, "Velto-Error", "error");
  if (!error) return std::unexpected(error.error());
  request.error = *error;

  if (content_type == "application/octet-stream") {
    request.body = Bytes(body.begin(), body.end());
  } else if (content_type == "application/json") {
    // An empty body is a call without arguments, as "{}" is.
    auto json = JsonBody::read(body.empty() ? std::string("{}") : std::move(body));
    if (!json) return std::unexpected(std::move(json).error());
    request.body = std::move(*json);
  } else {
    return fail("content type {} is not implemented", content_type);
  }

  // Moved last, because `key` and `origin` are views into these headers.
  request.headers = std::move(headers);
  return request;
}

std::variant<IpcResponse, CommandRequest> route_ipc_request(std::string_view method, std::string_view uri,
                                                            Headers headers, std::string body,
                                                            WebViewPresent web_view) {
  // The order decides the answer: a preflight succeeds even without a web view, and a wrong method
  // gets 405 before the web view is looked at.
  if (method == "OPTIONS") return ipc_preflight_response();
  if (method != "POST") return ipc_text_response(405, "only POST and OPTIONS are allowed");
  if (web_view == WebViewPresent::no) return ipc_text_response(500, "failed to acquire webview reference");
  auto request = parse_ipc_request(ipc_request_path(uri), std::move(headers), std::move(body));
  if (!request) return ipc_text_response(500, request.error().message);
  return std::move(*request);
}

IpcResponse ipc_preflight_response() {
  IpcResponse response;
  response.headers.emplace_back("Access-Control-Allow-Headers", "*");
  add_cors_headers(response);
  return response;
}

IpcResponse ipc_text_response(int status, std::string_view text) {
  IpcResponse response{.status = status, .headers = {{"Content-Type", "text/plain"}}, .body = to_bytes(text)};
  add_cors_headers(response);
  return response;
}

IpcResponse ipc_reply_response(CommandReply reply) {
  const auto answer = [](const char* outcome, const char* content_type, Bytes body) {
    IpcResponse response{.status = 200, .headers = {}, .body = std::move(body)};
    // Room for the two headers added here and the two from add_cors_headers.
    response.headers.reserve(4);
    response.headers.emplace_back("Velto-Response", outcome);
    response.headers.emplace_back("Content-Type", content_type);
    add_cors_headers(response);
    return response;
  };
  auto& value = reply.value();
  if (auto* json = std::get_if<CommandReply::Json>(&value)) return answer("ok", "application/json", to_bytes(json->text));
  if (auto* bytes = std::get_if<Bytes>(&value)) return answer("ok", "application/octet-stream", std::move(*bytes));
  // A command's failure still has status 200; the page learns of it from Velto-Response. Statuses
  // 405 and 500 come from route_ipc_request, before any command is dispatched.
  return answer("error", "application/json", to_bytes(to_json_text(std::get<CommandReply::Error>(value).value)));
}

}  // namespace quillora::bridge
