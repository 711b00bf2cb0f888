/*
 * Turns a bridge answer into a WebKit scheme response: the body becomes a stream over its own
 * bytes, the status and headers are carried across, and the request is finished with the result.
 */
#include "shell/bridge/scheme_response.h"

#include <libsoup/soup.h>

namespace quillora::shell {

void finish_with_response(WebKitURISchemeRequest* request, bridge::IpcResponse response) {
  // The body moves to the heap because the stream may be read after this function returns; the
  // GBytes deletes it with its last reference.
  auto* body = new bridge::Bytes(std::move(response.body));
  const auto size = static_cast<gint64>(body->size());
  GBytes* bytes = g_bytes_new_with_free_func(body->data(), body->size(),
                                             [](gpointer data) { delete static_cast<bridge::Bytes*>(data); }, body);
  GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
  g_bytes_unref(bytes);
  WebKitURISchemeResponse* answer = webkit_uri_scheme_response_new(stream, size);
  g_object_unref(stream);
  webkit_uri_scheme_response_set_status(answer, static_cast<guint>(response.status), nullptr);
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  for (const auto& [name, value] : response.headers) {
    soup_message_headers_append(headers, name.c_str(), value.c_str());
    // Names compare without regard to case, so "content-type" also sets the response's own content
    // type.
    if (g_ascii_strcasecmp(name.c_str(), "Content-Type") == 0) {
      webkit_uri_scheme_response_set_content_type(answer, value.c_str());
    }
  }
  webkit_uri_scheme_response_set_http_headers(answer, headers);  // takes the headers
  webkit_uri_scheme_request_finish_with_response(request, answer);
  g_object_unref(answer);
}

}  // namespace quillora::shell
