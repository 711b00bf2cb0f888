// Speed and memory of the package download (needs a display). One "plugin:updater|download" of a
// 100 MiB package from a loopback HTTPS server: the real command of the running application's
// updater, with the web view of the window "main" and a channel of its page, on the blocking pool,
// its progress messages delivered to the page while they come. Against it, alternating in the same
// run, a raw libcurl download of the same file into memory (certificate verified, HTTP/1.1).
//
// Counters: "download_ms", the command's start to the page's receipt of the Finished message (the
// download with its progress, before the verification); "raw_ms"; "throughput_ratio", raw time over
// download time (goal: 0.90 or more); "verify_ms", from Finished to the answer (the signature check
// of the 100 MiB, to set against signature_bench); "peak_growth_ratio", the process's peak resident
// memory during the command above its resident memory before, over the package size (goal: 1.2 or
// less), the largest of the run.
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include <benchmark/benchmark.h>
#include <curl/curl.h>
#include <gtk/gtk.h>
#include <nlohmann/json.hpp>

#include "bench/plugins/updater/signed_package.h"
#include "context/application_context.h"
#include "plugins/updater/download.h"
#include "plugins/updater/pending_update.h"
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

constexpr std::size_t package_size = std::size_t{100} << 20;

// The page counts the channel's messages; its title says how far the current download is.
constexpr std::string_view page = R"(<title>0</title><script>
  let round = 0, messages = 0;
  window.channel = window.__VELTO_INTERNALS__.transformCallback((m) => {
    if (m.end) { document.title = 'done ' + (++round) + ' ' + messages; messages = 0; return; }
    ++messages;
    if (m.message.event === 'Finished') document.title = 'finished ' + (round + 1);
  });
  document.title = 'channel ' + window.channel;
</script>)";

struct Setup {
  tests::TestAuthority authority;
  tests::HttpServer front_end;
  std::unique_ptr<tests::HttpServer> packages;
  std::optional<shell::Application> app;
  std::shared_ptr<shell::Window> window;
  bench::SignedPackage signed_package = bench::sign_package(bench::sample_package(package_size), "1.2.0");
  std::string package_url;
  std::uint32_t channel = 0;

  Setup() {
    const auto data_home = std::filesystem::temp_directory_path() / ("quillora-download-bench-" + std::to_string(getpid()));
    setenv("XDG_DATA_HOME", data_home.c_str(), 1);
    setenv("SSL_CERT_FILE", authority.certificate().c_str(), 1);
    if (!gtk_init_check(nullptr, nullptr)) throw std::runtime_error("no display");
    shell::MainLoop::get().bind_to_current_thread();
    front_end.serve("/", std::string(page));
    packages = std::make_unique<tests::HttpServer>(authority.issue());
    packages->handle("/Quillora.AppImage", [this](const httplib::Request&, httplib::Response& response) {
      const auto& bytes = signed_package.package;
      response.set_content_provider(bytes.size(), "application/octet-stream",
                                    [&bytes](std::size_t offset, std::size_t length, httplib::DataSink& sink) {
                                      sink.write(reinterpret_cast<const char*>(bytes.data()) + offset,
                                                 std::min<std::size_t>(length, 1 << 20));
                                      return true;
                                    });
    });
    if (!front_end.start() || !packages->start()) throw std::runtime_error("no server");
    package_url = packages->url("/Quillora.AppImage");

    auto context = context::build_application_context(context::AssetTable{});
    if (!context) throw std::runtime_error(context.error().message);
    context->config.build.front_end_url = *url::parse(front_end.url("/"));
    app.emplace(std::make_unique<context::ApplicationContext>(std::move(*context)), "bench-invoke-key-0000",
                shell::StartEnvironment{});
    auto made = shell::create_window(*app, app->config().app.windows.front());
    if (!made) throw std::runtime_error(made.error().message);
    window = *made;
    const std::string prefix = "channel ";
    while (!title().starts_with(prefix)) g_main_context_iteration(nullptr, TRUE);
    channel = static_cast<std::uint32_t>(std::stoul(title().substr(prefix.size())));
    if (!app->add_plugin(plugins::updater::build_updater())) throw std::runtime_error("updater refused");
  }

  [[nodiscard]] std::string title() const {
    const char* text = webkit_web_view_get_title(window->web_view()->widget());
    return text ? text : "";
  }

  // A pending update of the served package in the page's resource table.
  [[nodiscard]] shell::ResourceId add_update() {
    auto update = std::make_shared<plugins::updater::PendingUpdate>();
    update->current_version = "0.1.7";
    update->version = "1.2.0";
    update->download_url = *url::parse(package_url);
    update->pubkey = signed_package.public_key_base64;
    update->signature = signed_package.signature_base64;
    return window->web_view()->resources().add(std::move(update));
  }
};

Setup& setup() {
  static Setup instance;
  return instance;
}

// Resident and peak resident memory of this process, in bytes.
std::size_t status_bytes(std::string_view field) {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);)
    if (line.starts_with(field)) return std::stoull(line.substr(field.size() + 1)) * 1024;
  return 0;
}
void reset_peak() { std::ofstream("/proc/self/clear_refs") << "5"; }

struct Timings {
  double download = 0, verify = 0, growth = 0;
};

// The updater's command, called as the page bridge calls it, spinning the main loop so that the
// page receives its messages while the download runs.
Timings run_download(Setup& s, int round) {
  const auto rid = s.add_update();
  std::optional<bridge::CommandReply> reply;
  bridge::CommandInvocation call;
  call.web_view = s.window->web_view();
  call.command = "download";
  call.key = "plugin:updater|download";
  call.body = bridge::JsonBody(nlohmann::json{{"rid", rid}, {"onEvent", "__CHANNEL__:" + std::to_string(s.channel)}});
  std::mutex mutex;
  call.responder = bridge::Responder([&](bridge::CommandReply answer) {
    std::lock_guard lock(mutex);
    reply.emplace(std::move(answer));
    g_main_context_wakeup(nullptr);
  });
  const auto answered = [&] {
    std::lock_guard lock(mutex);
    return reply.has_value();
  };

  reset_peak();
  const std::size_t before = status_bytes("VmRSS:");
  const auto start = Clock::now();
  s.app->run_group_handler("updater", call);
  const std::string finished = "finished " + std::to_string(round);
  std::optional<Clock::time_point> finished_at;
  while (!answered()) {
    g_main_context_iteration(nullptr, TRUE);
    if (!finished_at && s.title() == finished) finished_at = Clock::now();
  }
  const auto end = Clock::now();
  const std::size_t peak = status_bytes("VmHWM:");
  const auto* json = std::get_if<bridge::CommandReply::Json>(&reply->value());
  if (!json) throw std::runtime_error("the download failed");
  while (!s.title().starts_with("done " + std::to_string(round) + " ")) g_main_context_iteration(nullptr, TRUE);
  if (!finished_at) finished_at = end;  // the title changed too late to be seen apart from the end

  auto& resources = s.window->web_view()->resources();
  (void)resources.close(nlohmann::json::parse(json->text).get<shell::ResourceId>());
  (void)resources.close(rid);
  return {std::chrono::duration<double>(*finished_at - start).count(),
          std::chrono::duration<double>(end - *finished_at).count(),
          static_cast<double>(peak - std::min(peak, before)) / static_cast<double>(package_size)};
}

std::size_t append(char* data, std::size_t size, std::size_t count, void* body) {
  auto& bytes = *static_cast<std::vector<std::uint8_t>*>(body);
  bytes.insert(bytes.end(), data, data + size * count);
  return size * count;
}

// The least the job needs: one verified HTTPS GET of the package into memory.
std::size_t raw_download(const std::string& address) {
  CURL* curl = curl_easy_init();
  std::vector<std::uint8_t> body;
  curl_easy_setopt(curl, CURLOPT_URL, address.c_str());
  curl_easy_setopt(curl, CURLOPT_CAINFO, std::getenv("SSL_CERT_FILE"));
  curl_easy_setopt(curl, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_1));
  curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, append);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &body);
  const CURLcode code = curl_easy_perform(curl);
  curl_easy_cleanup(curl);
  if (code != CURLE_OK) throw std::runtime_error(curl_easy_strerror(code));
  return body.size();
}

void BM_DownloadAgainstRawLibcurl(benchmark::State& state) {
  auto& s = setup();
  double download = 0, verify = 0, raw = 0, growth = 0;
  int round = 0;
  bool download_first = true;
  for (auto _ : state) {
    double times[2] = {0, 0};
    for (int road = 0; road < 2; ++road) {
      if ((road == 0) == download_first) {
        const auto timings = run_download(s, ++round);
        times[0] = timings.download + timings.verify;
        download += timings.download;
        verify += timings.verify;
        growth = std::max(growth, timings.growth);
      } else {
        const auto start = Clock::now();
        if (raw_download(s.package_url) != package_size) throw std::runtime_error("short raw download");
        times[1] = std::chrono::duration<double>(Clock::now() - start).count();
        raw += times[1];
      }
    }
    download_first = !download_first;
    state.SetIterationTime(times[0] + times[1]);
  }
  const double n = static_cast<double>(state.iterations());
  state.counters["download_ms"] = download * 1e3 / n;
  state.counters["raw_ms"] = raw * 1e3 / n;
  state.counters["throughput_ratio"] = raw / download;
  state.counters["verify_ms"] = verify * 1e3 / n;
  state.counters["peak_growth_ratio"] = growth;
}

BENCHMARK(BM_DownloadAgainstRawLibcurl)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

}  // namespace

BENCHMARK_MAIN();
