// Start-up of the program against a bare GTK + WebKitGTK program doing only the same: from exec to
// the first finished load of a small loopback page in the main web view, and the peak memory
// (resident set size, summed over the whole process tree: UI, web and network processes) until
// then. Resident sizes count shared pages in each process, the same way for both programs; they do
// not depend, as proportional sizes do, on what other programs of the machine map at the time.
// The two programs run alternately in one run; each iteration measures one start of each.
//
// Needs a display: xvfb-run -a bench/run startup
#include <benchmark/benchmark.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <httplib.h>

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

// The page tells the server when its load has finished.
constexpr const char* page =
    "<!doctype html><title>start-up</title><p>Quillora</p>"
    "<script>addEventListener('load', () => fetch('/loaded'))</script>";

class PageServer {
 public:
  PageServer() {
    server_.Get("/", [](const httplib::Request&, httplib::Response& res) { res.set_content(page, "text/html"); });
    server_.Get("/loaded", [this](const httplib::Request&, httplib::Response& res) {
      loaded_at_ = Clock::now().time_since_epoch().count();
      res.set_content("", "text/plain");
    });
    port_ = server_.bind_to_any_port("127.0.0.1");
    thread_ = std::thread([this] { server_.listen_after_bind(); });
    while (!server_.is_running()) std::this_thread::yield();
  }
  ~PageServer() {
    server_.stop();
    thread_.join();
  }
  [[nodiscard]] std::string url() const { return "http://127.0.0.1:" + std::to_string(port_) + "/"; }
  void reset() { loaded_at_ = 0; }
  [[nodiscard]] std::optional<Clock::time_point> loaded_at() const {
    const auto at = loaded_at_.load();
    if (!at) return std::nullopt;
    return Clock::time_point(Clock::duration(at));
  }

 private:
  httplib::Server server_;
  std::thread thread_;
  int port_ = 0;
  std::atomic<Clock::rep> loaded_at_{0};
};

// The resident set size, in bytes, of every process in the process group `group`.
std::size_t group_rss(pid_t group) {
  static const auto page_size = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
  std::size_t total = 0;
  for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
    const auto name = entry.path().filename().string();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    std::ifstream stat(entry.path() / "stat");
    std::string line;
    if (!std::getline(stat, line)) continue;
    // pid (comm) state ppid pgrp ...: comm may hold spaces, so read after its closing parenthesis.
    const auto close = line.rfind(')');
    if (close == std::string::npos) continue;
    char state = 0;
    long ppid = 0, pgrp = 0;
    if (std::sscanf(line.c_str() + close + 1, " %c %ld %ld", &state, &ppid, &pgrp) != 3 || pgrp != group) continue;
    std::ifstream statm(entry.path() / "statm");
    std::size_t size = 0, resident = 0;
    if (statm >> size >> resident) total += resident * page_size;
  }
  return total;
}

struct Start {
  double seconds = 0;
  std::size_t peak_rss = 0;
};

// Starts `argv` in a process group of its own with a fresh home, until the page's load finished.
std::optional<Start> measure(PageServer& server, const std::vector<std::string>& argv,
                             const std::vector<std::string>& extra_env) {
  char home_pattern[] = "/tmp/quillora-bench-XXXXXX";
  const std::string home = mkdtemp(home_pattern);
  std::vector<std::string> env;
  for (char** entry = environ; *entry; ++entry) {
    const std::string_view text = *entry;
    if (!text.starts_with("HOME=") && !text.starts_with("XDG_")) env.emplace_back(text);
  }
  env.push_back("HOME=" + home);
  env.push_back("XDG_DATA_HOME=" + home + "/data");
  env.push_back("XDG_CACHE_HOME=" + home + "/cache");
  env.push_back("XDG_CONFIG_HOME=" + home + "/config");
  env.insert(env.end(), extra_env.begin(), extra_env.end());
  std::vector<char*> envp, args;
  for (auto& text : env) envp.push_back(text.data());
  envp.push_back(nullptr);
  for (const auto& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
  args.push_back(nullptr);

  server.reset();
  const auto started = Clock::now();
  const pid_t pid = fork();
  if (pid == 0) {
    setpgid(0, 0);
    execve(args[0], args.data(), envp.data());
    _exit(127);
  }
  setpgid(pid, pid);
  Start start;
  std::optional<Clock::time_point> loaded;
  const auto deadline = started + std::chrono::seconds(30);
  while (!(loaded = server.loaded_at()) && Clock::now() < deadline) {
    start.peak_rss = std::max(start.peak_rss, group_rss(pid));
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  start.peak_rss = std::max(start.peak_rss, group_rss(pid));
  kill(-pid, SIGKILL);
  waitpid(pid, nullptr, 0);
  std::error_code ignored;
  std::filesystem::remove_all(home, ignored);
  if (!loaded) return std::nullopt;
  start.seconds = std::chrono::duration<double>(*loaded - started).count();
  return start;
}

void BM_StartUpAgainstABareWebView(benchmark::State& state) {
  if (!std::getenv("DISPLAY")) {
    state.SkipWithError("needs a display: run under xvfb-run");
    return;
  }
  PageServer server;
  const std::string context = "QUILLORA_TEST_CONTEXT={\"frontEndUrl\":\"" + server.url() + "\"}";
  double quillora_seconds = 0, bare_seconds = 0, quillora_rss = 0, bare_rss = 0;
  for (auto _ : state) {
    const auto quillora = measure(server, {QUILLORA_BENCH_SHELL}, {context});
    const auto bare = measure(server, {QUILLORA_BARE_WEBVIEW, server.url()}, {});
    if (!quillora || !bare) {
      state.SkipWithError("a program did not finish loading the page");
      return;
    }
    state.SetIterationTime(quillora->seconds);
    quillora_seconds += quillora->seconds;
    bare_seconds += bare->seconds;
    quillora_rss += static_cast<double>(quillora->peak_rss);
    bare_rss += static_cast<double>(bare->peak_rss);
  }
  const double n = static_cast<double>(state.iterations());
  state.counters["quillora_ms"] = 1000 * quillora_seconds / n;
  state.counters["bare_ms"] = 1000 * bare_seconds / n;
  state.counters["time_ratio"] = quillora_seconds / bare_seconds;
  state.counters["quillora_MiB"] = quillora_rss / n / (1 << 20);
  state.counters["bare_MiB"] = bare_rss / n / (1 << 20);
  state.counters["memory_ratio"] = quillora_rss / bare_rss;
}
BENCHMARK(BM_StartUpAgainstABareWebView)->UseManualTime()->Iterations(20)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
