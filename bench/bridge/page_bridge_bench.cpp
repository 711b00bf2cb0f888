// The page bridge's round trips in a real web view, each against the raw toolkit road it rides
// on, alternating in one run: a granted command answering null over the "ipc" scheme against a
// custom-scheme handler that answers at once; the same over the message handler against a raw
// message-handler round trip; a 1 MiB bytes channel message through the channel store against a
// raw 1 MiB custom-scheme response. Counters give microseconds per call and the ratio. One more
// pair sets the command over the scheme against a raw round trip that does what the protocol
// itself asks of any implementation.
#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>
#include <string>

#include <benchmark/benchmark.h>
#include <gtk/gtk.h>
#include <libsoup/soup.h>
#include <nlohmann/json.hpp>
#include <webkit2/webkit2.h>

#include "bridge/bridge.h"
#include "bridge/channels.h"
#include "context/application_context.h"
#include "shell/bridge/install.h"
#include "tests/support/web_view_fixture.h"

namespace {

using namespace quillora;
using nlohmann::json;

constexpr const char* invoke_key = "bench-invoke-key-012";
constexpr std::size_t mebibyte = 1 << 20;

gboolean run_task(gpointer data) {
  (*static_cast<bridge::Task*>(data))();
  return G_SOURCE_REMOVE;
}
void delete_task(gpointer data) { delete static_cast<bridge::Task*>(data); }

class LoopPoster final : public bridge::Poster {
 public:
  void run_on_main(bridge::Task task) override { task(); }  // everything here runs on the main thread
  void spawn(bridge::Task task) override {
    g_idle_add_full(G_PRIORITY_DEFAULT, &run_task, new bridge::Task(std::move(task)), &delete_task);
  }
};

class View final : public bridge::WebViewPort, public std::enable_shared_from_this<View> {
 public:
  explicit View(WebKitWebView* view) : view_(view) {}
  [[nodiscard]] std::vector<bridge::WebViewRef> web_views() const override {
    return {std::const_pointer_cast<View>(shared_from_this())};
  }
  [[nodiscard]] bridge::WebViewRef find_web_view(std::string_view label) const override {
    return label == "main" ? std::const_pointer_cast<View>(shared_from_this()) : nullptr;
  }
  [[nodiscard]] std::string label() const override { return "main"; }
  [[nodiscard]] std::string window_label() const override { return "main"; }
  [[nodiscard]] std::string current_url() const override { return webkit_web_view_get_uri(view_); }
  [[nodiscard]] Result<void> evaluate_script(std::string script) override {
    webkit_web_view_evaluate_javascript(view_, script.c_str(), -1, nullptr, nullptr, nullptr, nullptr, nullptr);
    return {};
  }

 private:
  WebKitWebView* view_;
};

// "null" answers and a 1 MiB channel message.
class BenchGroup final : public bridge::CommandGroup {
 public:
  explicit BenchGroup(bridge::Bridge& bridge) : bridge_(bridge) {}
  [[nodiscard]] std::string_view name() const override { return "bench"; }
  [[nodiscard]] bool handle(bridge::CommandInvocation& call) override {
    if (call.command == "null") {
      std::move(call.responder).respond(bridge::CommandReply::json("null"));
      return true;
    }
    if (call.command != "channel") return false;
    auto channel = bridge::parse_channel_argument(call, "onMessage", bridge_.channels());
    if (channel) (void)channel->send(bridge::ChannelBody::bytes(bridge::Bytes(mebibyte, 7)));
    std::move(call.responder).respond(bridge::CommandReply::json("null"));
    return true;
  }

 private:
  bridge::Bridge& bridge_;
};

// "/protocol" does what any handler of the bridge's protocol must do beside its own work: it reads
// the request's headers and body and answers with the bridge's headers.
void read_request(WebKitURISchemeRequest* request) {
  SoupMessageHeaders* headers = webkit_uri_scheme_request_get_http_headers(request);
  benchmark::DoNotOptimize(soup_message_headers_get_one(headers, "Velto-Invoke-Key"));
  if (GInputStream* body = webkit_uri_scheme_request_get_http_body(request)) {
    char buffer[512];
    gsize read = 0;
    g_input_stream_read_all(body, buffer, sizeof buffer, &read, nullptr, nullptr);
    g_object_unref(body);
  }
}

void raw_scheme_cb(WebKitURISchemeRequest* request, gpointer) {
  const bool big = g_str_has_suffix(webkit_uri_scheme_request_get_uri(request), "/big");
  const bool protocol = g_str_has_suffix(webkit_uri_scheme_request_get_uri(request), "/protocol");
  if (protocol) read_request(request);
  static const std::string large(mebibyte, '\x07');
  const std::string body = big ? large : std::string("null");
  GBytes* bytes = g_bytes_new(body.data(), body.size());
  GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
  g_bytes_unref(bytes);
  WebKitURISchemeResponse* response = webkit_uri_scheme_response_new(stream, static_cast<gint64>(body.size()));
  g_object_unref(stream);
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  if (protocol) soup_message_headers_append(headers, "Velto-Response", "ok");
  soup_message_headers_append(headers, "Access-Control-Allow-Origin", "*");
  soup_message_headers_append(headers, protocol ? "Access-Control-Expose-Headers" : "Access-Control-Allow-Headers",
                              protocol ? "Velto-Response" : "*");
  webkit_uri_scheme_response_set_content_type(response, big ? "application/octet-stream" : "application/json");
  webkit_uri_scheme_response_set_http_headers(response, headers);
  webkit_uri_scheme_request_finish_with_response(request, response);
  g_object_unref(response);
}

// A real round trip answers the call that asked, with its value: the page sends the call's id,
// and the answer script names it and carries the value, so its text differs from call to call
// as the bridge's does.
void raw_message_cb(WebKitUserContentManager*, WebKitJavascriptResult* result, WebKitWebView* view) {
  char* id = jsc_value_to_string(webkit_javascript_result_get_js_value(result));
  char* script = g_strconcat("window.rawDone(", id, ", null)", nullptr);
  g_free(id);
  webkit_web_view_evaluate_javascript(view, script, -1, nullptr, nullptr, nullptr, nullptr, nullptr);
  g_free(script);
}

struct Page {
  std::unique_ptr<context::ApplicationContext> context;
  LoopPoster poster;
  std::unique_ptr<bridge::Bridge> bridge;
  std::shared_ptr<View> port;
  WebKitWebView* view = nullptr;

  Page() {
    auto built = context::build_application_context(context::AssetTable{});
    if (!built) throw std::runtime_error(built.error().message);
    context = std::make_unique<context::ApplicationContext>(std::move(*built));
    context->config.build.front_end_url = *url::parse("http://127.0.0.1/");
    context::CommandGrant grant{.caller = context::CallerContext::local(),
                                .window_globs = {*glob::Pattern::compile("main")},
                                .webview_globs = {},
                                .scope = std::nullopt};
    context->authority.allowed_commands["plugin:bench|null"] = {grant};
    context->authority.allowed_commands["plugin:bench|channel"] = {grant};
    bridge = std::make_unique<bridge::Bridge>(invoke_key, context->config, context->authority, poster);
    bridge->add_group(std::make_shared<BenchGroup>(*bridge));

    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    view = WEBKIT_WEB_VIEW(webkit_web_view_new());
    gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(view));
    gtk_widget_show_all(window);
    port = std::make_shared<View>(view);
    shell::install_page_bridge(*bridge, view, port);

    WebKitWebContext* web_context = webkit_web_view_get_context(view);
    webkit_security_manager_register_uri_scheme_as_cors_enabled(webkit_web_context_get_security_manager(web_context), "rawipc");
    webkit_security_manager_register_uri_scheme_as_secure(webkit_web_context_get_security_manager(web_context), "rawipc");
    webkit_web_context_register_uri_scheme(web_context, "rawipc", &raw_scheme_cb, nullptr, nullptr);
    WebKitUserContentManager* manager = webkit_web_view_get_user_content_manager(view);
    webkit_user_content_manager_register_script_message_handler(manager, "raw");
    g_signal_connect(manager, "script-message-received::raw", G_CALLBACK(&raw_message_cb), view);

    bool loaded = false;
    auto id = g_signal_connect(view, "load-changed", G_CALLBACK(+[](WebKitWebView*, WebKitLoadEvent event, bool* done) {
                                 if (event == WEBKIT_LOAD_FINISHED) *done = true;
                               }), &loaded);
    webkit_web_view_load_html(view, "<!doctype html><title>bench</title>", "http://127.0.0.1/");
    while (!loaded) g_main_context_iteration(nullptr, TRUE);
    g_signal_handler_disconnect(view, id);
  }

  // Runs `body` (a function body that may await) in the page; a sample may take long, so the
  // wait is bounded only by the benchmark's own run.
  json evaluate(const std::string& body) { return tests::evaluate(view, body, std::chrono::hours(1)); }
};

Page& page() {
  static Page instance;
  return instance;
}

// The page runs `calls` round trips of `bridge_call` and of `raw_call` in turn, timing each road.
void alternate(benchmark::State& state, const std::string& setup, const std::string& bridge_call,
               const std::string& raw_call, int calls) {
  auto& p = page();
  (void)p.evaluate(setup);
  const std::string script = "const calls = " + std::to_string(calls) + R"(;
    const time = async (once) => { const start = performance.now(); for (let n = 0; n < calls; ++n) await once(); return performance.now() - start; };
    const bridge = await time(async () => { )" + bridge_call + R"( });
    const raw = await time(async () => { )" + raw_call + R"( });
    return [bridge, raw];)";
  double bridge_ms = 0;
  double raw_ms = 0;
  for (auto _ : state) {
    const auto times = p.evaluate(script);
    if (!times.is_array()) {
      state.SkipWithError(times.dump().c_str());
      return;
    }
    bridge_ms += times[0].get<double>();
    raw_ms += times[1].get<double>();
    state.SetIterationTime((times[0].get<double>() + times[1].get<double>()) / 1000.0);
  }
  const double total_calls = static_cast<double>(state.iterations()) * calls;
  state.counters["bridge_us"] = bridge_ms * 1000.0 / total_calls;
  state.counters["raw_us"] = raw_ms * 1000.0 / total_calls;
  state.counters["ratio"] = bridge_ms / raw_ms;
}

void BM_SchemeRoundTrip(benchmark::State& state) {
  alternate(state, "", "await window.__VELTO_INTERNALS__.invoke('plugin:bench|null');",
            "await (await fetch('rawipc://localhost/null', {method: 'POST', body: '{}', headers: {'Content-Type': "
            "'application/json', 'X-Id': '1'}})).json();",
            50);
}

// The same command against the least any page and handler of the bridge's protocol do: the page
// sends the four headers and reads the answer's, the handler reads headers and body. The ratio is
// the bridge's own share of the round trip.
void BM_SchemeAgainstProtocol(benchmark::State& state) {
  alternate(state, "", "await window.__VELTO_INTERNALS__.invoke('plugin:bench|null');",
            "const response = await fetch('rawipc://localhost/protocol', {method: 'POST', body: '{}', headers: {"
            "'Content-Type': 'application/json', 'Velto-Callback': '1', 'Velto-Error': '2', 'Velto-Invoke-Key': 'k'}});"
            "response.headers.get('Velto-Response'); await response.json();",
            50);
}

void BM_MessageHandlerRoundTrip(benchmark::State& state) {
  alternate(state, R"(
      const i = window.__VELTO_INTERNALS__;
      window.viaMessages = (cmd, payload) => new Promise((resolve, reject) => {
        const callback = i.transformCallback(resolve, true);
        const error = i.transformCallback(reject, true);
        window.ipc.postMessage(JSON.stringify({cmd, callback, error, options: {customProtocolIpcBlocked: true}, payload,
                                               __VELTO_INVOKE_KEY__: 'bench-invoke-key-012'}));
      });
      const pending = new Map();
      let nextId = 0;
      window.rawDone = (id, value) => { const resolve = pending.get(id); pending.delete(id); resolve(value); };
      window.rawRound = () => new Promise((resolve) => {
        const id = ++nextId;
        pending.set(id, resolve);
        window.webkit.messageHandlers.raw.postMessage(String(id));
      });
    )",
            "await window.viaMessages('plugin:bench|null', {});", "await window.rawRound();", 50);
}

void BM_Channel1MiB(benchmark::State& state) {
  alternate(state, "",
            R"(const i = window.__VELTO_INTERNALS__;
               await new Promise((resolve) => {
                 const id = i.transformCallback((m) => { if (m.message) resolve(m.message.byteLength); });
                 i.invoke('plugin:bench|channel', {onMessage: '__CHANNEL__:' + id});
               });)",
            "await (await fetch('rawipc://localhost/big', {method: 'POST', body: '{}', headers: {'X-Id': '1'}})).arrayBuffer();",
            5);
}

BENCHMARK(BM_SchemeRoundTrip)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SchemeAgainstProtocol)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MessageHandlerRoundTrip)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Channel1MiB)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  if (!gtk_init_check(nullptr, nullptr)) {
    std::fprintf(stderr, "page_bridge_bench needs a display: run it under xvfb-run\n");
    return 0;
  }
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
