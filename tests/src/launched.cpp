#include "tests/src/launched.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <thread>

namespace tests {

Launched::Launched(const std::vector<std::string>& argv, const EnvironmentChanges& env,
                   const std::optional<std::string>& working_directory) {
  const ExecArrays exec(argv, env);

  int err_pipe[2];
  if (pipe2(err_pipe, O_CLOEXEC) != 0) return;
  pid_ = fork();
  if (pid_ == 0) {
    // Standard output goes nowhere, so a program outliving a failed test holds no pipe of the
    // test's runner open.
    const int null = open("/dev/null", O_WRONLY);
    dup2(null, STDOUT_FILENO);
    dup2(err_pipe[1], STDERR_FILENO);
    setpgid(0, 0);
    if (working_directory && chdir(working_directory->c_str()) != 0) _exit(127);
    execve(exec.program(), exec.argv(), exec.envp());
    _exit(127);
  }
  close(err_pipe[1]);
  err_fd_ = err_pipe[0];
  fcntl(err_fd_, F_SETFL, O_NONBLOCK);
}

Launched::~Launched() {
  if (pid_ > 0 && !status_) {
    kill(-pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
  if (err_fd_ >= 0) close(err_fd_);
}

std::optional<int> Launched::wait(std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (!status_) {
    int status = 0;
    if (waitpid(pid_, &status, WNOHANG) == pid_) {
      status_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
      break;
    }
    (void)err();  // keeps the pipe drained
    if (std::chrono::steady_clock::now() >= deadline) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return status_;
}

std::string Launched::err() {
  char buffer[4096];
  for (;;) {
    const auto n = read(err_fd_, buffer, sizeof buffer);
    if (n <= 0) break;
    err_.append(buffer, static_cast<std::size_t>(n));
  }
  return err_;
}

PrivateBus::PrivateBus(const std::string& directory) {
  const ExecArrays exec({"/usr/bin/dbus-daemon", "--session", "--nofork", "--nopidfile", "--print-address=1",
                         "--address=unix:path=" + directory + "/bus"},
                        {});
  int out[2];
  if (pipe2(out, O_CLOEXEC) != 0) return;
  pid_ = fork();
  if (pid_ == 0) {
    // The daemon's complaints (about the limit of open files it may not raise) go nowhere.
    const int null = open("/dev/null", O_RDWR);
    dup2(null, STDIN_FILENO);
    dup2(null, STDERR_FILENO);
    dup2(out[1], STDOUT_FILENO);
    execve(exec.program(), exec.argv(), exec.envp());
    _exit(127);
  }
  close(out[1]);
  // The daemon prints its address once it listens.
  char c = 0;
  std::string line;
  while (read(out[0], &c, 1) == 1 && c != '\n') line += c;
  close(out[0]);
  address_ = line;
}

PrivateBus::~PrivateBus() {
  if (pid_ <= 0) return;
  kill(pid_, SIGTERM);
  waitpid(pid_, nullptr, 0);
}

TemporaryHome::TemporaryHome() {
  std::string pattern = (std::filesystem::temp_directory_path() / "quillora-home-XXXXXX").string();
  path_ = mkdtemp(pattern.data());
  bus_ = std::make_unique<PrivateBus>(path_);
}

TemporaryHome::~TemporaryHome() {
  bus_.reset();
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

EnvironmentChanges TemporaryHome::environment() const {
  // The accessibility bridge warns on standard error when the test session's accessibility bus is
  // still starting for another test; the tests read standard error exactly, so it stays off.
  return {{"NO_AT_BRIDGE", "1"},
          {"DBUS_SESSION_BUS_ADDRESS", bus_->address()},
          {"HOME", path_},
          {"XDG_DATA_HOME", path_ + "/data"},
          {"XDG_CACHE_HOME", path_ + "/cache"},
          {"XDG_CONFIG_HOME", path_ + "/config"},
          {"XDG_STATE_HOME", path_ + "/state"}};
}

}  // namespace tests
