// The program exactly as `quillora` runs it (its own `run`, compiled-in context, plug-ins, threads
// and main-loop posting), with the raw roads that the bridge road benchmark sets it against added
// to its web views, beside the bridge and touching nothing of it:
// - the custom scheme "rawipc": a POST has its whole body read and is answered "null" as JSON,
//   an OPTIONS preflight is allowed, and "rawipc://localhost/clock" answers the program's
//   monotonic clock in microseconds, by which the page times its calls natively;
// - the script message handler "rawipc": a message "<id>:<text>" is answered by evaluating
//   "window.rawDone(<id>, null)" in the page.
// Both do the least that a round trip carrying the same body needs, with the same toolkit calls
// the bridge makes.
#include <time.h>

#include <cstdio>
#include <cstring>
#include <string>

#include <gtk/gtk.h>
#include <libsoup/soup.h>
#include <webkit2/webkit2.h>

#include "src/lib/run.h"

namespace {

void finish(WebKitURISchemeRequest* request, std::string body, const char* content_type, bool preflight) {
  auto* owned = new std::string(std::move(body));
  GBytes* bytes = g_bytes_new_with_free_func(owned->data(), owned->size(),
                                             [](gpointer data) { delete static_cast<std::string*>(data); }, owned);
  GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
  g_bytes_unref(bytes);
  WebKitURISchemeResponse* response = webkit_uri_scheme_response_new(stream, static_cast<gint64>(owned->size()));
  g_object_unref(stream);
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  soup_message_headers_append(headers, "Access-Control-Allow-Origin", "*");
  if (preflight) soup_message_headers_append(headers, "Access-Control-Allow-Headers", "*");
  webkit_uri_scheme_response_set_content_type(response, content_type);
  webkit_uri_scheme_response_set_http_headers(response, headers);
  webkit_uri_scheme_request_finish_with_response(request, response);
  g_object_unref(response);
}

// The whole body, as any handler needs it before it can read the call.
std::string read_body(WebKitURISchemeRequest* request) {
  std::string body;
  GInputStream* stream = webkit_uri_scheme_request_get_http_body(request);
  if (!stream) return body;
  for (std::size_t chunk = 4096;; chunk = std::min<std::size_t>(body.size(), 1 << 20)) {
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

void raw_scheme_cb(WebKitURISchemeRequest* request, gpointer) {
  const char* method = webkit_uri_scheme_request_get_http_method(request);
  if (method && std::strcmp(method, "OPTIONS") == 0) return finish(request, "", "text/plain", true);
  if (std::strcmp(webkit_uri_scheme_request_get_path(request), "/clock") == 0) {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    char text[64];
    std::snprintf(text, sizeof text, "%.3f", static_cast<double>(now.tv_sec) * 1e6 + static_cast<double>(now.tv_nsec) / 1e3);
    return finish(request, text, "text/plain", false);
  }
  const auto body = read_body(request);
  finish(request, "null", "application/json", false);
}

void raw_message_cb(WebKitUserContentManager*, WebKitJavascriptResult* result, WebKitWebView* view) {
  char* text = jsc_value_to_string(webkit_javascript_result_get_js_value(result));
  const std::size_t id_length = std::strspn(text, "0123456789");
  std::string script = "window.rawDone(";
  script.append(text, id_length);
  script += ", null)";
  g_free(text);
  webkit_web_view_evaluate_javascript(view, script.c_str(), -1, nullptr, nullptr, nullptr, nullptr, nullptr);
}

// Adds the raw roads to a web view (and its web context) the first time the view starts a load.
gboolean load_changed_hook(GSignalInvocationHint*, guint, const GValue* values, gpointer) {
  auto* view = WEBKIT_WEB_VIEW(g_value_get_object(&values[0]));
  static GQuark added = g_quark_from_static_string("bench-raw-roads");
  if (g_object_get_qdata(G_OBJECT(view), added)) return TRUE;
  g_object_set_qdata(G_OBJECT(view), added, GINT_TO_POINTER(1));

  WebKitWebContext* context = webkit_web_view_get_context(view);
  if (!g_object_get_qdata(G_OBJECT(context), added)) {
    g_object_set_qdata(G_OBJECT(context), added, GINT_TO_POINTER(1));
    WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
    webkit_security_manager_register_uri_scheme_as_secure(security, "rawipc");
    webkit_security_manager_register_uri_scheme_as_cors_enabled(security, "rawipc");
    webkit_web_context_register_uri_scheme(context, "rawipc", &raw_scheme_cb, nullptr, nullptr);
  }
  WebKitUserContentManager* manager = webkit_web_view_get_user_content_manager(view);
  webkit_user_content_manager_register_script_message_handler(manager, "rawipc");
  g_signal_connect_object(manager, "script-message-received::rawipc", G_CALLBACK(&raw_message_cb), view,
                          G_CONNECT_DEFAULT);
  return TRUE;
}

// Runs once GTK is up, before the program's windows exist.
gboolean add_hook(gpointer) {
  g_type_class_ref(WEBKIT_TYPE_WEB_VIEW);
  g_signal_add_emission_hook(g_signal_lookup("load-changed", WEBKIT_TYPE_WEB_VIEW), 0, &load_changed_hook, nullptr,
                             nullptr);
  return G_SOURCE_REMOVE;
}

}  // namespace

int main(int argc, char** argv) {
  g_idle_add_full(G_PRIORITY_HIGH, &add_hook, nullptr, nullptr);
  return quillora::run(argc, argv);
}
