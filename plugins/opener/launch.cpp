#include "plugins/opener/launch.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <sstream>
#include <system_error>

extern char** environ;

namespace quillora::plugins::opener {
namespace {

std::unexpected<Error> system_failure(int error) { return fail("{}", std::system_category().message(error)); }

// Where exec looks for `program`, in its order: the name itself when it holds a "/"; otherwise
// each directory of PATH (an empty one standing for the working directory), or the system's
// default search path when PATH is unset.
std::vector<std::string> search_candidates(const std::string& program) {
  if (program.empty()) return {};
  if (program.find('/') != std::string::npos) return {program};
  const char* path = std::getenv("PATH");
  const std::string_view directories = path ? path : "/bin:/usr/bin";
  std::vector<std::string> candidates;
  for (std::size_t start = 0;;) {
    const auto end = std::min(directories.find(':', start), directories.size());
    const auto directory = directories.substr(start, end - start);
    candidates.push_back(directory.empty() ? program : std::string(directory) + "/" + program);
    if (end == directories.size()) break;
    start = end + 1;
  }
  return candidates;
}

// Everything the children need, made before the fork: after it only async-signal-safe calls are
// made, since the program has other threads.
struct ExecPlan {
  std::vector<std::string> candidates;
  std::vector<std::string> texts;  // the program name as given, then the arguments
  std::vector<char*> argv;
  // For a file without the format of a program: "/bin/sh", the file, the arguments.
  std::vector<char*> script_argv;

  ExecPlan(const std::string& program, const std::vector<std::string>& arguments)
      : candidates(search_candidates(program)) {
    texts.push_back(program);
    texts.insert(texts.end(), arguments.begin(), arguments.end());
    for (auto& text : texts) argv.push_back(text.data());
    argv.push_back(nullptr);
    script_argv.push_back(const_cast<char*>("/bin/sh"));
    script_argv.push_back(nullptr);  // the file, filled in per candidate
    script_argv.insert(script_argv.end(), argv.begin() + 1, argv.end());
  }
};

// Hands `error` to the waiting program through the report pipe and ends the child.
[[noreturn]] void report_and_exit(int report, int error) {
  [[maybe_unused]] const auto written = write(report, &error, sizeof error);
  _exit(127);
}

// Executes the launcher from the first candidate that exec accepts; a denied candidate makes the
// search go on but is the error reported when nothing else runs.
[[noreturn]] void execute(ExecPlan& plan, int report) {
  bool denied = false;
  int error = ENOENT;
  for (auto& candidate : plan.candidates) {
    execve(candidate.c_str(), plan.argv.data(), environ);
    error = errno;
    if (error == ENOEXEC) {
      plan.script_argv[1] = candidate.data();
      execve(plan.script_argv[0], plan.script_argv.data(), environ);
      error = errno;
    }
    if (error == EACCES) denied = true;
    else if (error != ENOENT && error != ENOTDIR && error != ESTALE && error != ENODEV && error != ETIMEDOUT)
      report_and_exit(report, error);
  }
  report_and_exit(report, denied ? EACCES : error);
}

// The launcher's process: a session of its own, the null device on its standard streams, no
// signal blocked, SIGPIPE at its default, no descriptor of the program left open after exec.
// A program started with a standard stream closed gave that number to the null device or to the
// report pipe: the report moves above the streams first, and a stream that already is the null
// device only loses its close-on-exec.
[[noreturn]] void become_launcher(ExecPlan& plan, int null_device, int report) {
  if (setsid() < 0) report_and_exit(report, errno);
  if (report <= STDERR_FILENO) {
    const int moved = fcntl(report, F_DUPFD_CLOEXEC, STDERR_FILENO + 1);
    if (moved < 0) report_and_exit(report, errno);
    report = moved;
  }
  for (int stream = 0; stream <= 2; ++stream) {
    const bool ready = stream == null_device ? fcntl(stream, F_SETFD, 0) == 0 : dup2(null_device, stream) >= 0;
    if (!ready) report_and_exit(report, errno);
  }
  sigset_t none;
  sigemptyset(&none);
  sigprocmask(SIG_SETMASK, &none, nullptr);
  signal(SIGPIPE, SIG_DFL);
  close_range(3, ~0U, CLOSE_RANGE_CLOEXEC);
  execute(plan, report);
}

std::optional<std::string> read_text(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream text;
  text << in.rdbuf();
  if (in.bad()) return std::nullopt;
  return std::move(text).str();
}

bool mentions_microsoft(std::string text) {
  std::ranges::transform(text, text.begin(), [](unsigned char c) { return c >= 'A' && c <= 'Z' ? c + 32 : c; });
  return text.find("microsoft") != std::string::npos;
}

// Under the Windows Subsystem for Linux an absolute path goes to "wslview" relative to the
// working directory ("./" before a name that would read as an option); anything else, addresses
// with a scheme among them, as it is.
std::string wslview_argument(std::string_view address) {
  if (!address.starts_with('/')) return std::string(address);
  std::error_code failed;
  const auto directory = std::filesystem::current_path(failed);
  if (failed) return std::string(address);
  auto relative = std::filesystem::path(address).lexically_relative(directory).string();
  if (relative.empty()) return std::string(address);
  return relative.starts_with('-') ? "./" + relative : relative;
}

}  // namespace

Result<void> start_detached(const std::string& program, const std::vector<std::string>& arguments) {
  ExecPlan plan(program, arguments);
  if (plan.candidates.empty()) return system_failure(ENOENT);
  const int null_device = open("/dev/null", O_RDWR | O_CLOEXEC);
  if (null_device < 0) return system_failure(errno);
  // Closed on exec: the program reads end of file once the launcher runs, or the error number.
  int report[2];
  if (pipe2(report, O_CLOEXEC) != 0) {
    const int error = errno;
    close(null_device);
    return system_failure(error);
  }
  const pid_t child = fork();
  if (child == 0) {
    close(report[0]);
    const pid_t launcher = _Fork();
    if (launcher < 0) report_and_exit(report[1], errno);
    if (launcher > 0) _exit(0);
    become_launcher(plan, null_device, report[1]);
  }
  const int fork_error = errno;
  close(report[1]);
  close(null_device);
  if (child < 0) {
    close(report[0]);
    return system_failure(fork_error);
  }
  int error = 0;
  ssize_t got = 0;
  do {
    got = read(report[0], &error, sizeof error);
  } while (got < 0 && errno == EINTR);
  const int read_error = errno;
  close(report[0]);
  // The intermediate child ends right after its fork: reaping it waits for nothing else.
  while (waitpid(child, nullptr, 0) < 0 && errno == EINTR) {
  }
  if (got < 0) return system_failure(read_error);
  if (got == sizeof error) return system_failure(error);
  return {};
}

bool SystemProbe::in_container() {
  std::call_once(container_once_, [this] {
    std::error_code ignored;
    if (std::filesystem::exists(root_ / ".dockerenv", ignored)) {
      container_ = true;
      return;
    }
    const auto cgroup = read_text(root_ / "proc/self/cgroup");
    container_ = cgroup && cgroup->find("docker") != std::string::npos;
  });
  return container_;
}

bool SystemProbe::is_wsl() {
  std::call_once(wsl_once_, [this] {
    for (const char* file : {"proc/sys/kernel/osrelease", "proc/version"}) {
      const auto text = read_text(root_ / file);
      if (text && mentions_microsoft(*text)) {
        wsl_ = !in_container();
        return;
      }
    }
  });
  return wsl_;
}

SystemProbe& system_probe() {
  static SystemProbe probe;
  return probe;
}

std::vector<Launcher> default_launchers(std::string_view address, SystemProbe& probe) {
  const std::string text(address);
  std::vector<Launcher> launchers;
  if (probe.is_wsl()) launchers.push_back({"wslview", {wslview_argument(address)}});
  launchers.push_back({"xdg-open", {text}});
  launchers.push_back({"gio", {"open", text}});
  launchers.push_back({"gnome-open", {text}});
  launchers.push_back({"kde-open", {text}});
  return launchers;
}

Result<void> open_with_default_launchers(std::string_view address, SystemProbe& probe) {
  Result<void> started;
  for (const auto& launcher : default_launchers(address, probe)) {
    started = start_detached(launcher.program, launcher.arguments);
    if (started) break;
  }
  return started;
}

}  // namespace quillora::plugins::opener
