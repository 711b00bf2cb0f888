// A second launch of the program, from exec to its exit with 0 after it handed its arguments to
// the running instance, against a bare program that starts GTK the same way and makes the same one
// blocking D-Bus call to the same running instance, and against that bare program loading the
// libraries the program loads. They run alternately in one run, on a session bus of the
// benchmark's own, each iteration timing one start of each.
//
// Needs a display: xvfb-run -a bench/run second_launch
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

// Starts `argv` with the environment plus `extra`; its output goes nowhere.
pid_t start(const std::vector<std::string>& argv, const std::vector<std::string>& extra, int out_fd = -1) {
  std::vector<std::string> env;
  for (char** entry = environ; *entry; ++entry) env.emplace_back(*entry);
  env.insert(env.end(), extra.begin(), extra.end());
  std::vector<char*> envp, args;
  for (auto& text : env) envp.push_back(text.data());
  envp.push_back(nullptr);
  for (const auto& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
  args.push_back(nullptr);
  const pid_t pid = fork();
  if (pid == 0) {
    setpgid(0, 0);
    const int null = open("/dev/null", O_RDWR);
    dup2(out_fd >= 0 ? out_fd : null, STDOUT_FILENO);
    dup2(null, STDERR_FILENO);
    execve(args[0], args.data(), envp.data());
    _exit(127);
  }
  return pid;
}

void stop(pid_t pid) {
  kill(-pid, SIGKILL);
  waitpid(pid, nullptr, 0);
}

// The seconds from exec to exit of `argv`, or nothing when it did not end with 0.
std::optional<double> time_run(const std::vector<std::string>& argv, const std::vector<std::string>& env) {
  const auto started = Clock::now();
  const pid_t pid = start(argv, env);
  int status = 0;
  waitpid(pid, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return std::nullopt;
  return std::chrono::duration<double>(Clock::now() - started).count();
}

void BM_SecondLaunchAgainstABareHandOver(benchmark::State& state) {
  if (!std::getenv("DISPLAY")) {
    state.SkipWithError("needs a display: run under xvfb-run");
    return;
  }
  char pattern[] = "/tmp/quillora-bench-XXXXXX";
  const std::string home = mkdtemp(pattern);
  int address_pipe[2];
  if (pipe(address_pipe) != 0) return;
  const pid_t bus = start({"/usr/bin/dbus-daemon", "--session", "--nofork", "--print-address=1",
                           "--address=unix:path=" + home + "/bus"},
                          {}, address_pipe[1]);
  close(address_pipe[1]);
  std::string address;
  for (char c = 0; read(address_pipe[0], &c, 1) == 1 && c != '\n';) address += c;
  close(address_pipe[0]);
  const std::vector<std::string> env = {"DBUS_SESSION_BUS_ADDRESS=" + address, "NO_AT_BRIDGE=1", "HOME=" + home,
                                        "XDG_DATA_HOME=" + home + "/data", "XDG_CACHE_HOME=" + home + "/cache",
                                        "XDG_CONFIG_HOME=" + home + "/config"};

  // The running instance; a second launch that finds it answered is the sign that it is up.
  const pid_t first = start({QUILLORA_EXECUTABLE}, env);
  const auto deadline = Clock::now() + std::chrono::seconds(30);
  while (!time_run({QUILLORA_BARE_HAND_OVER}, env) && Clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(50));

  double program_seconds = 0, bare_seconds = 0, loaded_seconds = 0;
  for (auto _ : state) {
    const auto program = time_run({QUILLORA_EXECUTABLE}, env);
    const auto bare = time_run({QUILLORA_BARE_HAND_OVER}, env);
    const auto loaded = time_run({QUILLORA_BARE_HAND_OVER_WITH_WEBKIT}, env);
    if (!program || !bare || !loaded) {
      state.SkipWithError("a launch did not hand over");
      break;
    }
    state.SetIterationTime(*program);
    program_seconds += *program;
    bare_seconds += *bare;
    loaded_seconds += *loaded;
  }
  stop(first);
  stop(bus);
  std::error_code ignored;
  std::filesystem::remove_all(home, ignored);
  const double n = static_cast<double>(state.iterations());
  state.counters["program_ms"] = 1000 * program_seconds / n;
  state.counters["bare_ms"] = 1000 * bare_seconds / n;
  state.counters["time_ratio"] = program_seconds / bare_seconds;
  // The bare program with the program's libraries loaded: the part of the difference that is the
  // loading of WebKitGTK and its dependencies rather than the program's own work.
  state.counters["bare_with_webkit_ms"] = 1000 * loaded_seconds / n;
  state.counters["ratio_to_bare_with_webkit"] = program_seconds / loaded_seconds;
}
BENCHMARK(BM_SecondLaunchAgainstABareHandOver)->UseManualTime()->Iterations(40)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
