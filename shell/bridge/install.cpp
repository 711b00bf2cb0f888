#include "shell/bridge/install.h"

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <libsoup/soup.h>
#include <malloc.h>

#include "bridge/channels.h"
#include "bridge/ipc_scheme.h"
#include "bridge/message_handler.h"
#include "shell/bridge/scheme_response.h"

namespace quillora::shell {
namespace {

constexpr const char* state_key = "quillora-page-bridge";
constexpr const char* schemes_key = "quillora-page-bridge-schemes";

// What the bridge keeps on each web view. Requests come from the untrusted web process: the view
// is the one WebKit names for the request, never one the page claims.
struct ViewState {
  bridge::Bridge* bridge;
  std::weak_ptr<bridge::WebViewPort> port;
  // The page's address as last parsed, for the callers of the message handler.
  std::string last_uri;
  std::optional<url::URL> last_address;
};

ViewState* state_of(WebKitWebView* view) {
  return view ? static_cast<ViewState*>(g_object_get_data(G_OBJECT(view), state_key)) : nullptr;
}

bridge::Headers request_headers(WebKitURISchemeRequest* request) {
  bridge::Headers headers;
  SoupMessageHeaders* soup = webkit_uri_scheme_request_get_http_headers(request);
  if (!soup) return headers;
  headers.entries.reserve(16);
  SoupMessageHeadersIter iter;
  soup_message_headers_iter_init(&iter, soup);
  const char* name = nullptr;
  const char* value = nullptr;
  while (soup_message_headers_iter_next(&iter, &name, &value)) headers.add(name, value);
  return headers;
}

std::string request_body(WebKitURISchemeRequest* request) {
  std::string body;
  GInputStream* stream = webkit_uri_scheme_request_get_http_body(request);
  if (!stream) return body;
  // Calls are small: one read usually takes the whole body, the next one sees its end.
  for (std::size_t chunk = 512;; chunk = std::min<std::size_t>(body.size(), 1 << 20)) {
    const auto start = body.size();
    body.resize(start + chunk);
    gsize read = 0;
    const bool ok = g_input_stream_read_all(stream, body.data() + start, chunk, &read, nullptr, nullptr);
    body.resize(ok ? start + read : start);
    if (!ok || read < chunk) break;
  }
  g_object_unref(stream);
  return body;
}

// Holds a scheme request until its answer: the responder's sink. It may be answered or dropped on
// any thread; finishing and releasing the request happen on the main thread. A request dropped
// unanswered (a wrong invoke key) is released at once: it stays pending in WebKit, so the page
// gets no answer, while nothing of it is kept here, and WebKit lets it go with its page.
class PendingRequest {
 public:
  PendingRequest(WebKitURISchemeRequest* request, bridge::Poster& poster)
      : request_(WEBKIT_URI_SCHEME_REQUEST(g_object_ref(request))), poster_(&poster) {}
  PendingRequest(PendingRequest&& other) noexcept
      : request_(std::exchange(other.request_, nullptr)), poster_(other.poster_) {}
  PendingRequest(const PendingRequest&) = delete;
  PendingRequest& operator=(const PendingRequest&) = delete;
  PendingRequest& operator=(PendingRequest&&) = delete;

  ~PendingRequest() {
    if (request_) poster_->run_on_main([request = request_] { g_object_unref(request); });
  }

  void operator()(bridge::CommandReply reply) {
    poster_->run_on_main([request = std::exchange(request_, nullptr),
                          response = bridge::ipc_reply_response(std::move(reply))]() mutable {
      finish_with_response(request, std::move(response));
      g_object_unref(request);
    });
  }

 private:
  WebKitURISchemeRequest* request_;
  bridge::Poster* poster_;
};

void ipc_scheme_cb(WebKitURISchemeRequest* request, gpointer) {
  WebKitWebView* view = webkit_uri_scheme_request_get_web_view(request);
  ViewState* state = state_of(view);
  auto port = state ? state->port.lock() : nullptr;
  const bool present = port && port->find_web_view(port->label()) == port;

  const char* method = webkit_uri_scheme_request_get_http_method(request);
  const char* uri = webkit_uri_scheme_request_get_uri(request);
  auto route = bridge::route_ipc_request(method ? method : "GET", uri ? uri : "", request_headers(request),
                                         request_body(request),
                                         present ? bridge::WebViewPresent::yes : bridge::WebViewPresent::no);
  if (auto* response = std::get_if<bridge::IpcResponse>(&route)) {
    finish_with_response(request, std::move(*response));
    return;
  }
  auto& bridge = *state->bridge;
  bridge::Responder responder(PendingRequest(request, bridge.poster()));
  bridge.handle_command_request(port, std::get<bridge::CommandRequest>(std::move(route)), std::move(responder));
}

// The shell's own scheme serves the files of the asset table, which is empty in this program,
// so every request fails.
void velto_scheme_cb(WebKitURISchemeRequest* request, gpointer) {
  bridge::IpcResponse response = bridge::ipc_text_response(500, "asset index.html not found");
  std::erase_if(response.headers, [](const auto& header) { return header.first == "Access-Control-Expose-Headers"; });
  finish_with_response(request, std::move(response));
}

using GText = std::unique_ptr<char, decltype(&g_free)>;

// Only the bridge's own script world reaches the handler: its script in the main frame sends each
// message as one text, the address of its document, a line feed and the message. A serialised URL
// never holds a line feed, so the first one ends the address.
void message_received_cb(WebKitUserContentManager*, WebKitJavascriptResult* result, WebKitWebView* view) {
  ViewState* state = state_of(view);
  auto port = state ? state->port.lock() : nullptr;
  if (!port) return;
  JSCValue* value = webkit_javascript_result_get_js_value(result);
  if (!jsc_value_is_string(value)) return;
  GText owned(jsc_value_to_string(value), &g_free);
  const std::string_view sent(owned.get());
  const auto end_of_document = sent.find('\n');
  if (end_of_document == std::string_view::npos) return;
  const auto document = sent.substr(0, end_of_document);

  // The caller is the document that sent the message, not the web view's address, which already
  // names a page that is still loading.
  if (!state->last_address || state->last_uri != document) {
    state->last_uri = document;
    auto address = url::parse(state->last_uri);
    state->last_address = address ? std::move(*address) : *url::parse("about:blank");
  }
  auto message = bridge::parse_ipc_message(sent.substr(end_of_document + 1), *state->last_address);
  owned.reset();
  if (!message) {
    (void)port->evaluate_script(bridge::json_error_script(message.error().message));
    return;
  }

  auto& bridge = *state->bridge;
  // The answer needs only the call's command, callback ids and road; the request itself moves on.
  bridge::IpcMessage answering;
  answering.custom_protocol_ipc_blocked = message->custom_protocol_ipc_blocked;
  answering.request.command = message->request.command;
  answering.request.callback = message->request.callback;
  answering.request.error = message->request.error;
  auto request = std::move(message->request);
  bridge::Responder responder([message = std::move(answering), port, &bridge](bridge::CommandReply reply) {
    auto answer = bridge::message_answer(message, reply);
    if (answer.road == bridge::MessageAnswer::Road::script) {
      (void)port->evaluate_script(std::move(answer.script));
      return;
    }
    // The reply is ours now: its bytes or text move into the channel.
    auto body = std::holds_alternative<bridge::Bytes>(reply.value())
                    ? bridge::ChannelBody::bytes(std::move(std::get<bridge::Bytes>(reply.value())))
                    : bridge::ChannelBody::json(std::move(std::get<bridge::CommandReply::Json>(reply.value()).text));
    (void)bridge::reply_channel(bridge.channels(), port, message.request.callback, std::move(body));
  });
  bridge.handle_command_request(port, std::move(request), std::move(responder));
}

// A page that floods the scheme with large calls leaves the allocator holding their freed bodies:
// glibc raises its mmap threshold after the first large free and keeps later large blocks in the
// heap. When a new document replaces the page, the calls that the old one left pending are let go
// too, and the memory goes back to the system.
void load_changed_cb(WebKitWebView*, WebKitLoadEvent event, gpointer) {
  if (event == WEBKIT_LOAD_COMMITTED) malloc_trim(0);
}

void register_schemes(WebKitWebContext* context) {
  if (g_object_get_data(G_OBJECT(context), schemes_key)) return;
  g_object_set_data(G_OBJECT(context), schemes_key, GINT_TO_POINTER(1));
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
  for (const char* scheme : {"ipc", "velto"}) {
    webkit_security_manager_register_uri_scheme_as_secure(security, scheme);
    webkit_security_manager_register_uri_scheme_as_cors_enabled(security, scheme);
  }
  webkit_web_context_register_uri_scheme(context, "ipc", &ipc_scheme_cb, nullptr, nullptr);
  webkit_web_context_register_uri_scheme(context, "velto", &velto_scheme_cb, nullptr, nullptr);
}

}  // namespace

void install_page_bridge(bridge::Bridge& bridge, WebKitWebView* view, const bridge::WebViewRef& port) {
  register_schemes(webkit_web_view_get_context(view));
  auto* state = new ViewState{&bridge, port, {}, std::nullopt};
  g_object_set_data_full(G_OBJECT(view), state_key, state, [](gpointer data) { delete static_cast<ViewState*>(data); });

  // The message handler and the one script that posts to it live in a script world of their own:
  // WebKit gives every frame of the page's world the page world's message handlers, so a frame of
  // any origin, sandboxed or not, could otherwise post calls judged as the main frame's.
  g_signal_connect(view, "load-changed", G_CALLBACK(&load_changed_cb), nullptr);

  WebKitUserContentManager* manager = webkit_web_view_get_user_content_manager(view);
  webkit_user_content_manager_register_script_message_handler_in_world(manager, "ipc", bridge::bridge_script_world);
  g_signal_connect_object(manager, "script-message-received::ipc", G_CALLBACK(&message_received_cb), view,
                          G_CONNECT_DEFAULT);
  const std::string forwarding(bridge::message_handler_world_script());
  WebKitUserScript* forwarder = webkit_user_script_new_for_world(
      forwarding.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
      WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, bridge::bridge_script_world, nullptr, nullptr);
  webkit_user_content_manager_add_script(manager, forwarder);
  webkit_user_script_unref(forwarder);
  for (const auto& source : bridge.init_scripts(port->window_label(), port->label())) {
    WebKitUserScript* script = webkit_user_script_new(source.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                                      WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
    webkit_user_content_manager_add_script(manager, script);
    webkit_user_script_unref(script);
  }
}

}  // namespace quillora::shell
