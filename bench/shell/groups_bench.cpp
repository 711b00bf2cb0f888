// A window query from the page against an event with no listener, over the same road through the
// running application: the page's invoke, the "ipc" scheme, the permission check with the real
// grants, the group, the async runtime, the answer. The query ("plugin:window|inner_size") also
// posts to the main loop, where the window is read, and answers from there; the emit
// ("plugin:event|emit") answers from the worker. Both run alternately in one page; the counters
// give microseconds per call and the ratio.
//
// Needs a display: xvfb-run -a bench/run groups
#include <chrono>
#include <cstdio>
#include <optional>
#include <string>

#include <benchmark/benchmark.h>
#include <gtk/gtk.h>
#include <nlohmann/json.hpp>
#include <webkit2/webkit2.h>

#include "context/application_context.h"
#include "shell/application.h"
#include "shell/groups/builtin_groups.h"
#include "shell/main_loop.h"
#include "shell/window.h"
#include "tests/support/web_view_fixture.h"

namespace {

using namespace quillora;
using nlohmann::json;

struct Shell {
  std::optional<shell::Application> app;
  std::shared_ptr<shell::Window> window;

  Shell() {
    shell::MainLoop::get().bind_to_current_thread();
    auto context = context::build_application_context(context::AssetTable{});
    if (!context) throw std::runtime_error(context.error().message);
    // The page is the front end's, so the real grants allow both commands.
    context->config.build.front_end_url = *url::parse("http://127.0.0.1/");
    app.emplace(std::make_unique<context::ApplicationContext>(std::move(*context)), "bench-invoke-key-000000",
                shell::StartEnvironment{});
    for (auto& group : shell::builtin_groups(*app))
      if (auto added = app->add_plugin(std::move(group)); !added) throw std::runtime_error(added.error().message);
    auto created = shell::create_window(*app, app->config().app.windows.front());
    if (!created) throw std::runtime_error(created.error().message);
    window = *created;
    WebKitWebView* view = window->web_view()->widget();
    bool loaded = false;
    const auto id = g_signal_connect(view, "load-changed", G_CALLBACK(+[](WebKitWebView* view, WebKitLoadEvent event, bool* done) {
                                       if (event == WEBKIT_LOAD_FINISHED && g_str_has_prefix(webkit_web_view_get_uri(view), "http"))
                                         *done = true;
                                     }),
                                     &loaded);
    webkit_web_view_load_html(view, "<!doctype html><title>bench</title>", "http://127.0.0.1/");
    while (!loaded) g_main_context_iteration(nullptr, TRUE);
    g_signal_handler_disconnect(view, id);
  }

  // Runs `body` (a function body that may await) in the page; a sample may take long, so the
  // wait is bounded only by the benchmark's own run.
  json evaluate(const std::string& body) {
    return tests::evaluate(window->web_view()->widget(), body, std::chrono::hours(1));
  }
};

Shell& running() {
  static Shell instance;
  return instance;
}

void BM_WindowQueryAgainstEmit(benchmark::State& state) {
  auto& shell = running();
  constexpr int calls = 50;
  const std::string script = "const calls = " + std::to_string(calls) + R"(;
    const i = window.__VELTO_INTERNALS__;
    const size = await i.invoke('plugin:window|inner_size');
    if (typeof size.width !== 'number') throw new Error('no size: ' + JSON.stringify(size));
    let query = 0;
    let emit = 0;
    for (let n = 0; n < calls; ++n) {
      let start = performance.now();
      await i.invoke('plugin:window|inner_size');
      query += performance.now() - start;
      start = performance.now();
      await i.invoke('plugin:event|emit', {event: 'bench'});
      emit += performance.now() - start;
    }
    return [query, emit];)";
  double query_ms = 0;
  double emit_ms = 0;
  for (auto _ : state) {
    const auto times = shell.evaluate(script);
    if (!times.is_array()) {
      state.SkipWithError(times.dump().c_str());
      return;
    }
    query_ms += times[0].get<double>();
    emit_ms += times[1].get<double>();
    state.SetIterationTime((times[0].get<double>() + times[1].get<double>()) / 1000.0);
  }
  const double total_calls = static_cast<double>(state.iterations()) * calls;
  state.counters["query_us"] = query_ms * 1000.0 / total_calls;
  state.counters["emit_us"] = emit_ms * 1000.0 / total_calls;
  state.counters["ratio"] = query_ms / emit_ms;
}

BENCHMARK(BM_WindowQueryAgainstEmit)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  if (!gtk_init_check(nullptr, nullptr)) {
    std::fprintf(stderr, "groups_bench needs a display: run it under xvfb-run\n");
    return 0;
  }
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
