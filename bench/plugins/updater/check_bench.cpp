// Speed of the update check (needs a display). One "plugin:updater|check" against a loopback HTTPS
// server answering a small manifest, from the command's start to its answer: the real command of
// the running application's updater, called on the main thread with the web view of the window
// "main", on the blocking pool, answering through its responder. Against it, in the same run and
// alternating with it, a raw libcurl program doing what the job needs: a new easy handle, the same
// TLS request (certificate verified, same user agent, HTTP/1.1, "Accept"), the body read and parsed
// with nlohmann/json. Counters give microseconds per check and the ratio.
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>

#include <benchmark/benchmark.h>
#include <curl/curl.h>
#include <gtk/gtk.h>
#include <nlohmann/json.hpp>

#include "context/application_context.h"
#include "plugins/updater/updater_plugin.h"
#include "shell/application.h"
#include "shell/main_loop.h"
#include "shell/web_view.h"
#include "shell/window.h"
#include "tests/support/http_server.h"
#include "tests/support/test_authority.h"

namespace {

using namespace quillora;
using Clock = std::chrono::steady_clock;

constexpr std::string_view manifest =
    R"({"version":"0.2.0","notes":"Faster start","pub_date":"2026-01-15T12:00:00Z",)"
    R"("platforms":{"linux-x86_64-appimage":{"url":"https://127.0.0.1/Quillora.AppImage.tar.gz","signature":"c2ln"},)"
    R"("linux-x86_64":{"url":"https://127.0.0.1/Quillora.AppImage","signature":"c2ln"}}})";

struct Setup {
  tests::TestAuthority authority;
  tests::HttpServer page;
  std::unique_ptr<tests::HttpServer> endpoint;
  std::optional<shell::Application> app;
  std::shared_ptr<shell::Window> window;
  std::string endpoint_url;

  Setup() {
    const auto data_home = std::filesystem::temp_directory_path() / ("quillora-check-bench-" + std::to_string(getpid()));
    setenv("XDG_DATA_HOME", data_home.c_str(), 1);
    setenv("SSL_CERT_FILE", authority.certificate().c_str(), 1);
    if (!gtk_init_check(nullptr, nullptr)) throw std::runtime_error("no display");
    shell::MainLoop::get().bind_to_current_thread();
    page.serve("/", "<title>bench</title>");
    endpoint = std::make_unique<tests::HttpServer>(authority.issue());
    endpoint->serve("/desktop/latest.json", std::string(manifest), "application/json");
    if (!page.start() || !endpoint->start()) throw std::runtime_error("no server");
    endpoint_url = endpoint->url("/desktop/latest.json");

    auto context = context::build_application_context(context::AssetTable{});
    if (!context) throw std::runtime_error(context.error().message);
    context->config.build.front_end_url = *url::parse(page.url("/"));
    context->config.plugins["updater"]["endpoints"] = {endpoint_url};
    app.emplace(std::make_unique<context::ApplicationContext>(std::move(*context)), "bench-invoke-key-0000",
                shell::StartEnvironment{});
    auto made = shell::create_window(*app, app->config().app.windows.front());
    if (!made) throw std::runtime_error(made.error().message);
    window = *made;
    while (webkit_web_view_is_loading(window->web_view()->widget())) g_main_context_iteration(nullptr, TRUE);
    if (!app->add_plugin(plugins::updater::build_updater())) throw std::runtime_error("updater refused");
  }
};

Setup& setup() {
  static Setup instance;
  return instance;
}

// The updater's command, called as the page bridge calls it; gives its answer's text.
std::string run_check(Setup& s) {
  std::mutex mutex;
  std::condition_variable answered;
  std::optional<bridge::CommandReply> reply;
  bridge::CommandInvocation call;
  call.web_view = s.window->web_view();
  call.command = "check";
  call.key = "plugin:updater|check";
  call.body = bridge::JsonBody(nlohmann::json::object());
  call.responder = bridge::Responder([&](bridge::CommandReply answer) {
    std::lock_guard lock(mutex);
    reply.emplace(std::move(answer));
    answered.notify_one();
  });
  s.app->run_group_handler("updater", call);
  std::unique_lock lock(mutex);
  answered.wait(lock, [&] { return reply.has_value(); });
  const auto* json = std::get_if<bridge::CommandReply::Json>(&reply->value());
  if (!json) throw std::runtime_error("the check failed");
  return json->text;
}

std::size_t append(char* data, std::size_t size, std::size_t count, void* body) {
  static_cast<std::string*>(body)->append(data, size * count);
  return size * count;
}

// The least the job needs: one verified HTTPS GET on a new handle, the body parsed as JSON.
nlohmann::json raw_check(const std::string& address) {
  CURL* curl = curl_easy_init();
  std::string body;
  curl_slist* headers = curl_slist_append(nullptr, "Accept: application/json");
  curl_easy_setopt(curl, CURLOPT_URL, address.c_str());
  curl_easy_setopt(curl, CURLOPT_CAINFO, std::getenv("SSL_CERT_FILE"));
  curl_easy_setopt(curl, CURLOPT_USERAGENT, "velto-plugin-updater/2.14.1");
  curl_easy_setopt(curl, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_1));
  curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
  curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, append);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &body);
  const CURLcode code = curl_easy_perform(curl);
  curl_slist_free_all(headers);
  curl_easy_cleanup(curl);
  if (code != CURLE_OK) throw std::runtime_error(curl_easy_strerror(code));
  return nlohmann::json::parse(body);
}

void BM_CheckAgainstRawLibcurl(benchmark::State& state) {
  auto& s = setup();
  auto& resources = s.window->web_view()->resources();
  double check_seconds = 0, raw_seconds = 0;
  bool check_first = true;
  for (auto _ : state) {
    double times[2] = {0, 0};
    for (int road = 0; road < 2; ++road) {
      const bool check = (road == 0) == check_first;
      const auto start = Clock::now();
      if (check) {
        const auto answer = run_check(s);
        times[0] = std::chrono::duration<double>(Clock::now() - start).count();
        (void)resources.close(nlohmann::json::parse(answer)["rid"].get<shell::ResourceId>());
      } else {
        benchmark::DoNotOptimize(raw_check(s.endpoint_url));
        times[1] = std::chrono::duration<double>(Clock::now() - start).count();
      }
    }
    check_first = !check_first;
    check_seconds += times[0];
    raw_seconds += times[1];
    state.SetIterationTime(times[0] + times[1]);
  }
  const double n = static_cast<double>(state.iterations());
  state.counters["check_us"] = check_seconds * 1e6 / n;
  state.counters["raw_us"] = raw_seconds * 1e6 / n;
  state.counters["ratio"] = check_seconds / raw_seconds;
}

BENCHMARK(BM_CheckAgainstRawLibcurl)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
