// The page bridge on the road the program really has: the program itself (its own `run`, context,
// plug-ins, threads and posting; see road_bench_shell.cpp) driven through WebDriver to a page of
// http://localhost:3000, a remote origin that it grants, calling real commands through
// "__VELTO_INTERNALS__".invoke:
// - "plugin:event|emit" {"event": "x", ...}: granted, asynchronous (a worker thread, then the main
//   loop), no listener;
// - "plugin:app|version": granted, answered on the main thread where it is dispatched;
// - "plugin:window|set_title": refused by the permission check.
// Each over the "ipc" scheme and over the message handler, with JSON arguments of about 0 bytes,
// 1 KiB, 64 KiB and 1 MiB, one call or 100 calls in flight. Each against the raw road of the same
// kind carrying the same JSON text (see road_bench_shell.cpp), the two alternating sample by
// sample in one run. Times come from the program's monotonic clock (the page's own clock is too
// coarse); the table gives medians and ranges of microseconds per call and of the ratio between
// the two roads of each sample pair. Then the peak memory of the program while one large body is
// handled, above the program at rest, against the raw road's.
//
// Runs as root in a private network namespace of its own (port 3000 is then free and nothing else
// reaches it), on a display: xvfb-run -a bench/run bridge_road
//   bridge_road_bench [--calls=2000] [--samples=5] [--only=TEXT,...] [--memory-bytes=52428800]
//                     [--road=bridge|raw]
// The cells are named transport/command/size/xIN-FLIGHT (scheme/event|emit/1KiB/x100) and
// memory/transport/command; --only keeps those whose names hold one of the texts given. --road runs
// one road alone, for a profiler attached to the program (perf record -g -p ...): it gives no ratios.
#include <fcntl.h>
#include <net/if.h>
#include <sched.h>
#include <signal.h>
#include <spawn.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <fmt/format.h>
#include <httplib.h>
#include <nlohmann/json.hpp>

extern char** environ;

namespace {

using nlohmann::json;
using namespace std::chrono_literals;

constexpr int page_port = 3000;
constexpr int driver_port = 4444;

struct Options {
  int calls = 2000;
  int samples = 5;
  std::string only;
  std::size_t memory_bytes = 50u << 20;
  std::string road;  // empty: both
};

struct Cell {
  std::string transport;  // "scheme" or "message"
  std::string command;
  std::size_t bytes;
  int inflight;
  std::vector<double> bridge_us, raw_us;  // per call, one per sample
  std::string bridge_answer, raw_answer;

  [[nodiscard]] std::string name() const {
    const auto size = bytes == 0 ? std::string("0") : bytes < (1u << 20) ? fmt::format("{}KiB", bytes >> 10)
                                                                          : fmt::format("{}MiB", bytes >> 20);
    return fmt::format("{}/{}/{}/x{}", transport, command.substr(command.find(':') + 1), size, inflight);
  }
};

struct MemoryCell {
  std::string transport;
  std::string command;
  std::size_t bytes;
  std::size_t bridge_peak = 0, raw_peak = 0;  // above the program at rest
  std::string bridge_answer, raw_answer;
};

struct Job {
  json description;
  Cell* cell = nullptr;
  MemoryCell* memory = nullptr;
  bool bridge = false;
};

// The program's resident and peak resident size, in bytes; resetting the peak to the resident size.
std::size_t status_field(pid_t pid, std::string_view field) {
  std::ifstream status(fmt::format("/proc/{}/status", pid));
  for (std::string line; std::getline(status, line);) {
    if (line.starts_with(field)) return std::stoull(line.substr(field.size() + 1)) * 1024;
  }
  return 0;
}
void reset_peak(pid_t pid) { std::ofstream(fmt::format("/proc/{}/clear_refs", pid)) << "5"; }

// The job list and the page's reports.
class Plan {
 public:
  Plan(std::vector<Job> jobs, pid_t* program) : jobs_(std::move(jobs)), program_(program) {}

  json next(const std::string& transport) {
    std::lock_guard lock(mutex_);
    if (at_ >= jobs_.size()) {
      done_ = true;
      finished_.notify_all();
      return {{"done", true}};
    }
    auto& job = jobs_[at_];
    if (job.description["transport"] != transport) return {{"navigate", "/" + job.description["transport"].get<std::string>()}};
    if (job.memory) {
      reset_peak(*program_);
      std::this_thread::sleep_for(200ms);
      reset_peak(*program_);
      rest_ = status_field(*program_, "VmRSS:");
    }
    handed_out_ = true;
    return job.description;
  }

  void result(const json& report) {
    std::lock_guard lock(mutex_);
    if (!handed_out_ || at_ >= jobs_.size()) return;
    auto& job = jobs_[at_++];
    handed_out_ = false;
    if (report.contains("failure")) {
      std::fprintf(stderr, "job %s failed: %s\n", job.description.dump().c_str(), report.dump().c_str());
      failed_ = true;
    }
    const auto answer = report.value("answer", std::string());
    if (report.value("schemeBlocked", false) != (job.description["transport"] == "message")) {
      std::fprintf(stderr, "the page of %s reached the ipc scheme: %s\n", job.description["transport"].dump().c_str(),
                   report.dump().c_str());
      failed_ = true;
    }
    if (job.memory) {
      const auto peak = status_field(*program_, "VmHWM:");
      const auto above = peak > rest_ ? peak - rest_ : 0;
      (job.bridge ? job.memory->bridge_peak : job.memory->raw_peak) = above;
      (job.bridge ? job.memory->bridge_answer : job.memory->raw_answer) = answer;
    } else {
      const double per_call = report.value("microseconds", 0.0) / job.description["calls"].get<double>();
      (job.bridge ? job.cell->bridge_us : job.cell->raw_us).push_back(per_call);
      (job.bridge ? job.cell->bridge_answer : job.cell->raw_answer) = answer;
    }
    std::fprintf(stderr, "\r%zu/%zu jobs", at_, jobs_.size());
  }

  // Waits until every job has been run, or for `timeout` without progress. True when all ran.
  bool wait(std::chrono::seconds timeout) {
    std::unique_lock lock(mutex_);
    for (std::size_t seen = at_; !done_;) {
      if (!finished_.wait_for(lock, timeout, [&] { return done_ || at_ != seen; })) return false;
      seen = at_;
    }
    return !failed_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable finished_;
  std::vector<Job> jobs_;
  pid_t* program_;
  std::size_t at_ = 0;
  bool handed_out_ = false;
  bool done_ = false;
  bool failed_ = false;
  std::size_t rest_ = 0;
};

// A loopback of its own, so port 3000 is ours and nothing outside reaches the program.
bool enter_private_network() {
  if (geteuid() != 0 || unshare(CLONE_NEWNET) != 0) return false;
  const int fd = socket(AF_INET, SOCK_DGRAM, 0);
  ifreq request{};
  std::strcpy(request.ifr_name, "lo");
  const bool up = fd >= 0 && ioctl(fd, SIOCGIFFLAGS, &request) == 0 &&
                  (request.ifr_flags |= IFF_UP | IFF_RUNNING, ioctl(fd, SIOCSIFFLAGS, &request) == 0);
  if (fd >= 0) close(fd);
  return up;
}

// Children still running, ended with the benchmark when it is interrupted.
std::vector<pid_t> running_children;
void end_children(int) {
  for (const pid_t pid : running_children) kill(-pid, SIGKILL);
  _exit(1);
}

class Child {
 public:
  // Standard output goes to `out_fd` when given; standard error of the bus goes nowhere.
  Child(const std::vector<std::string>& argv, const std::vector<std::string>& env, int out_fd = -1) {
    std::vector<char*> args, envp;
    for (const auto& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);
    for (const auto& entry : env) envp.push_back(const_cast<char*>(entry.c_str()));
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (out_fd >= 0) {
      posix_spawn_file_actions_adddup2(&actions, out_fd, 1);
      posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    }
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
    if (posix_spawn(&pid_, args[0], &actions, &attributes, args.data(), envp.data()) != 0) pid_ = -1;
    else running_children.push_back(pid_);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
  }
  ~Child() {
    if (pid_ <= 0) return;
    std::erase(running_children, pid_);
    kill(-pid_, SIGTERM);
    for (int i = 0; i < 50 && waitpid(pid_, nullptr, WNOHANG) == 0; ++i) std::this_thread::sleep_for(100ms);
    kill(-pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;
  [[nodiscard]] pid_t pid() const { return pid_; }

 private:
  pid_t pid_ = -1;
};

// A private session bus; gives its address.
std::optional<std::string> start_bus(std::optional<Child>& bus) {
  int pipe_fds[2];
  if (pipe(pipe_fds) != 0) return std::nullopt;
  std::vector<std::string> env;
  for (char** entry = environ; *entry; ++entry) env.emplace_back(*entry);
  bus.emplace(std::vector<std::string>{"/usr/bin/dbus-daemon", "--session", "--nofork", "--print-address=1"}, env,
              pipe_fds[1]);
  close(pipe_fds[1]);
  std::string address;
  char c;
  while (read(pipe_fds[0], &c, 1) == 1 && c != '\n') address += c;
  close(pipe_fds[0]);
  if (address.empty()) return std::nullopt;
  return address;
}

// The running program that the driver started.
pid_t program_of(pid_t driver) {
  for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
    const auto name = entry.path().filename().string();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    std::ifstream stat(entry.path() / "stat");
    std::string line;
    if (!std::getline(stat, line)) continue;
    const auto close = line.rfind(')');
    char state = 0;
    long ppid = 0;
    std::error_code error;
    if (close != std::string::npos && std::sscanf(line.c_str() + close + 1, " %c %ld", &state, &ppid) == 2 &&
        ppid == driver && state != 'Z' &&
        std::filesystem::read_symlink(entry.path() / "exe", error) == QUILLORA_ROAD_BENCH_SHELL)
      return static_cast<pid_t>(std::stol(name));
  }
  return -1;
}

// Whether `pid` ended (it may stay a zombie until its parent, the driver, waits for it).
bool ended_within(pid_t pid, std::chrono::seconds timeout) {
  for (const auto until = std::chrono::steady_clock::now() + timeout; std::chrono::steady_clock::now() < until;
       std::this_thread::sleep_for(50ms)) {
    std::ifstream stat(fmt::format("/proc/{}/stat", pid));
    std::string line;
    if (!std::getline(stat, line)) return true;
    const auto close = line.rfind(')');
    if (close != std::string::npos && close + 2 < line.size() && line[close + 2] == 'Z') return true;
  }
  return false;
}

struct Range {
  double median, low, high;
};
Range range_of(std::vector<double> values) {
  if (values.empty()) return {0, 0, 0};
  std::sort(values.begin(), values.end());
  const auto n = values.size();
  const double median = n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
  return {median, values.front(), values.back()};
}
std::string shown(const Range& r, int digits) {
  return fmt::format("{:.{}f} [{:.{}f}-{:.{}f}]", r.median, digits, r.low, digits, r.high, digits);
}

Options read_options(int argc, char** argv) {
  Options options;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    const auto value = [&](std::string_view name) -> std::optional<std::string> {
      if (!arg.starts_with(name)) return std::nullopt;
      return std::string(arg.substr(name.size()));
    };
    if (auto v = value("--calls=")) options.calls = std::stoi(*v);
    else if (auto v = value("--samples=")) options.samples = std::stoi(*v);
    else if (auto v = value("--only=")) options.only = *v;
    else if (auto v = value("--memory-bytes=")) options.memory_bytes = std::stoull(*v);
    else if (auto v = value("--road=")) options.road = *v;
    // bench/run passes Google Benchmark's options to every benchmark; they mean nothing here.
  }
  return options;
}

std::string read_file(const std::string& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

}  // namespace

int main(int argc, char** argv) {
  const auto options = read_options(argc, argv);
  for (const int signal_number : {SIGINT, SIGTERM, SIGHUP}) signal(signal_number, &end_children);
  if (!std::getenv("DISPLAY")) {
    std::fprintf(stderr, "bridge_road_bench needs a display: run it under xvfb-run\n");
    return 0;
  }
  if (!enter_private_network()) {
    std::fprintf(stderr, "bridge_road_bench needs root, for a network namespace of its own\n");
    return 0;
  }
  if (options.calls < 2000 || options.samples < 5)
    std::fprintf(stderr, "note: fewer than 2000 calls or 5 samples: a quick look, not the benchmark's figures\n");

  // The cells, and the jobs: every sample of a cell runs both roads, in turns that swap each time.
  std::vector<Cell> cells;
  std::vector<MemoryCell> memory_cells;
  for (const char* transport : {"scheme", "message"}) {
    for (const char* command : {"plugin:event|emit", "plugin:app|version", "plugin:window|set_title"}) {
      for (const std::size_t bytes : {std::size_t{0}, std::size_t{1} << 10, std::size_t{64} << 10, std::size_t{1} << 20}) {
        for (const int inflight : {1, 100}) cells.push_back({transport, command, bytes, inflight, {}, {}, {}, {}});
      }
    }
    for (const char* command : {"plugin:event|emit", "plugin:window|set_title"})
      memory_cells.push_back({transport, command, options.memory_bytes, 0, 0, {}, {}});
  }
  // --only=a,b keeps the cells whose names hold a or b.
  const auto chosen = [&](const std::string& name) {
    if (options.only.empty()) return true;
    std::stringstream list(options.only);
    for (std::string part; std::getline(list, part, ',');) {
      if (!part.empty() && name.find(part) != std::string::npos) return true;
    }
    return false;
  };
  std::erase_if(cells, [&](const Cell& cell) { return !chosen(cell.name()); });
  std::erase_if(memory_cells, [&](const MemoryCell& cell) {
    return !chosen(fmt::format("memory/{}/{}", cell.transport, cell.command));
  });
  // The timing jobs run in one session of the program; each memory job in a fresh one, so that
  // memory freed by earlier calls and kept by the allocator does not hide its peak.
  pid_t program = -1;
  std::vector<std::unique_ptr<Plan>> plans;
  std::vector<Job> jobs;
  for (auto& cell : cells) {
    const int calls = (options.calls + cell.inflight - 1) / cell.inflight * cell.inflight;
    for (int sample = 0; sample < options.samples; ++sample) {
      for (const bool bridge : sample % 2 ? std::vector{false, true} : std::vector{true, false}) {
        if (!options.road.empty() && options.road != (bridge ? "bridge" : "raw")) continue;
        json description = {{"kind", "time"}, {"transport", cell.transport}, {"road", bridge ? "bridge" : "raw"},
                            {"command", cell.command}, {"bytes", cell.bytes}, {"inflight", cell.inflight},
                            {"calls", calls}, {"warmup", std::max(cell.inflight, calls / 20)}};
        jobs.push_back({std::move(description), &cell, nullptr, bridge});
      }
    }
  }
  if (!jobs.empty()) plans.push_back(std::make_unique<Plan>(std::move(jobs), &program));
  for (auto& cell : memory_cells) {
    for (const bool bridge : {false, true}) {
      if (!options.road.empty() && options.road != (bridge ? "bridge" : "raw")) continue;
      json description = {{"kind", "memory"}, {"transport", cell.transport}, {"road", bridge ? "bridge" : "raw"},
                          {"command", cell.command}, {"bytes", cell.bytes}, {"inflight", 1}};
      plans.push_back(std::make_unique<Plan>(std::vector<Job>{{std::move(description), nullptr, &cell, bridge}}, &program));
    }
  }
  if (plans.empty()) return 0;

  std::atomic<Plan*> plan = nullptr;
  const std::string page = read_file(QUILLORA_SOURCE_DIR "/bench/bridge/bridge_road_page.html");
  httplib::Server server;
  server.Get("/scheme", [&](const httplib::Request&, httplib::Response& res) { res.set_content(page, "text/html"); });
  server.Get("/message", [&](const httplib::Request&, httplib::Response& res) {
    res.set_header("Content-Security-Policy", "connect-src 'self' rawipc:");
    res.set_content(page, "text/html");
  });
  server.Get("/next", [&](const httplib::Request& req, httplib::Response& res) {
    res.set_content(plan.load()->next(req.get_param_value("transport")).dump(), "application/json");
  });
  server.Post("/result", [&](const httplib::Request& req, httplib::Response& res) {
    plan.load()->result(json::parse(req.body, nullptr, false));
    res.set_content("", "text/plain");
  });
  server.Post("/log", [&](const httplib::Request& req, httplib::Response& res) {
    std::fprintf(stderr, "\npage: %s\n", req.body.c_str());
    res.set_content("", "text/plain");
  });
  if (!server.bind_to_port("127.0.0.1", page_port)) {
    std::fprintf(stderr, "cannot listen on port %d\n", page_port);
    return 1;
  }
  std::thread serving([&] { server.listen_after_bind(); });

  char home_pattern[] = "/tmp/quillora-road-bench-XXXXXX";
  const std::string home = mkdtemp(home_pattern);
  std::optional<Child> bus;
  const auto bus_address = start_bus(bus);
  std::vector<std::string> env;
  for (char** entry = environ; *entry; ++entry) {
    const std::string_view text = *entry;
    if (!text.starts_with("HOME=") && !text.starts_with("XDG_") && !text.starts_with("DBUS_SESSION_BUS_ADDRESS="))
      env.emplace_back(text);
  }
  for (const auto& [name, value] : std::map<std::string, std::string>{
           {"HOME", home}, {"XDG_DATA_HOME", home + "/data"}, {"XDG_CACHE_HOME", home + "/cache"},
           {"XDG_CONFIG_HOME", home + "/config"}, {"XDG_STATE_HOME", home + "/state"}, {"NO_AT_BRIDGE", "1"},
           {"VELTO_WEBVIEW_AUTOMATION", "true"}, {"DBUS_SESSION_BUS_ADDRESS", bus_address.value_or("disabled:")}})
    env.push_back(name + "=" + value);

  int status = 0;
  {
    Child driver({"/usr/bin/WebKitWebDriver", fmt::format("--port={}", driver_port)}, env);
    httplib::Client client("127.0.0.1", driver_port);
    client.set_read_timeout(120s);
    const json capabilities = {
        {"capabilities",
         {{"alwaysMatch",
           {{"browserName", "Quillora"},
            {"webkitgtk:browserOptions", {{"binary", QUILLORA_ROAD_BENCH_SHELL}, {"args", json::array()}}}}}}}};
    for (auto& next : plans) {
      plan = next.get();
      auto session = client.Post("/session", capabilities.dump(), "application/json");
      for (int attempt = 0; attempt < 100 && !session; ++attempt) {
        std::this_thread::sleep_for(100ms);
        session = client.Post("/session", capabilities.dump(), "application/json");
      }
      const auto session_id = session ? json::parse(session->body, nullptr, false)["value"].value("sessionId", "") : "";
      if (session_id.empty()) {
        std::fprintf(stderr, "no WebDriver session: %s\n", session ? session->body.c_str() : "no driver");
        status = 1;
        break;
      }
      program = program_of(driver.pid());
      if (program <= 0) {
        std::fprintf(stderr, "the driver started no program\n");
        status = 1;
        break;
      }
      client.Post(fmt::format("/session/{}/url", session_id),
                  json{{"url", fmt::format("http://localhost:{}/scheme", page_port)}}.dump(), "application/json");
      const bool ran = next->wait(300s);
      std::fprintf(stderr, "\n");
      client.Delete(fmt::format("/session/{}", session_id));
      // The next session's program would hand its launch to this one over the bus and end.
      if (!ended_within(program, 10s)) {
        std::fprintf(stderr, "the program outlived its session\n");
        kill(program, SIGKILL);
      }
      if (!ran) {
        std::fprintf(stderr, "the page stopped before every job had run\n");
        status = 1;
        break;
      }
    }
  }
  server.stop();
  serving.join();
  bus.reset();
  std::error_code ignored;
  std::filesystem::remove_all(home, ignored);

  std::printf("%-36s %-28s %-28s %s\n", "road (median [range] per call)", "bridge us", "raw us", "bridge/raw");
  for (const auto& cell : cells) {
    std::vector<double> ratios;
    for (std::size_t i = 0; i < std::min(cell.bridge_us.size(), cell.raw_us.size()); ++i)
      ratios.push_back(cell.bridge_us[i] / cell.raw_us[i]);
    std::printf("%-36s %-28s %-28s %s\n", cell.name().c_str(), shown(range_of(cell.bridge_us), 1).c_str(),
                shown(range_of(cell.raw_us), 1).c_str(), shown(range_of(ratios), 2).c_str());
  }
  std::printf("\nlast answers of each road:\n");
  for (const auto& cell : cells) {
    std::printf("%-36s bridge %s, raw %s\n", cell.name().c_str(), cell.bridge_answer.c_str(), cell.raw_answer.c_str());
  }
  for (const auto& cell : memory_cells) {
    const double n = static_cast<double>(cell.bytes);
    std::printf("memory/%s/%s, a body of N = %zu bytes: peak above rest: bridge %.2f N, raw %.2f N (answers %s, %s)\n",
                cell.transport.c_str(), cell.command.c_str(), cell.bytes, static_cast<double>(cell.bridge_peak) / n,
                static_cast<double>(cell.raw_peak) / n, cell.bridge_answer.c_str(), cell.raw_answer.c_str());
  }
  return status;
}
