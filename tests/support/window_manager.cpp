/*
 * Starts a private X server, points DISPLAY at it and runs a window manager there, so the order
 * matters: the manager finds its screen through the inherited DISPLAY. Readiness is learned from
 * the children themselves, a display number on a pipe from Xvfb and a file created by openbox's
 * start-up command. Failures are kept as text in error_ instead of being thrown. The destructor
 * undoes the steps in reverse and restores DISPLAY.
 */
#include "tests/support/window_manager.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <thread>
#include <vector>

extern char** environ;

namespace tests {
namespace {

using Clock = std::chrono::steady_clock;

// Takes the arguments by value because argv needs writable strings that live through the call. The
// program is looked up in PATH.
pid_t spawn(std::vector<std::string> arguments, const posix_spawn_file_actions_t* actions = nullptr) {
  std::vector<char*> argv;
  for (auto& argument : arguments) argv.push_back(argument.data());
  argv.push_back(nullptr);
  pid_t pid = -1;
  if (posix_spawnp(&pid, argv[0], actions, nullptr, argv.data(), environ) != 0) return -1;
  return pid;
}

void stop(pid_t pid) {
  // The guard matters: kill() with -1 would signal every process it may reach, and with 0 the
  // caller's own group.
  if (pid <= 0) return;
  kill(pid, SIGTERM);
  waitpid(pid, nullptr, 0);
}

// Starts Xvfb on a display it picks itself and reads the display number it writes to `-displayfd`.
pid_t start_server(std::string& display) {
  int pipe_fds[2];
  if (pipe(pipe_fds) != 0) return -1;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addclose(&actions, pipe_fds[0]);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  // Xvfb inherits the pipe's write end and is told its descriptor number as text.
  const pid_t pid = spawn({"Xvfb", "-displayfd", std::to_string(pipe_fds[1]), "-screen", "0", "1920x1080x24", "-nolisten",
                           "tcp", "-noreset"},
                          &actions);
  posix_spawn_file_actions_destroy(&actions);
  // With the parent's copy closed, an Xvfb that exits early gives end of file at once instead of a
  // 60-second wait.
  close(pipe_fds[1]);
  // Collects digits up to the newline, so "99\n" becomes the display ":99". Nothing collected
  // means the start failed.
  std::string number;
  pollfd ready{pipe_fds[0], POLLIN, 0};
  char c;
  while (pid > 0 && poll(&ready, 1, 60'000) == 1 && read(pipe_fds[0], &c, 1) == 1 && c != '\n') number += c;
  close(pipe_fds[0]);
  if (number.empty()) {
    stop(pid);
    return -1;
  }
  display = ":" + number;
  return pid;
}

}  // namespace

WindowManager::WindowManager() {
  server_ = start_server(display_);
  if (server_ <= 0) {
    error_ = "Xvfb could not be started (Debian package xvfb)";
    return;
  }
  // Remembers whether DISPLAY was set at all, so the destructor can tell restoring a value from
  // unsetting it.
  if (const char* previous = std::getenv("DISPLAY")) {
    had_display_ = true;
    previous_display_ = previous;
  }
  setenv("DISPLAY", display_.c_str(), 1);

  // openbox runs its start-up command once it manages the screen; the root window's manager
  // check appears earlier, while windows mapped then are still left alone.
  char directory[] = "/tmp/quillora-wm-XXXXXX";
  if (!mkdtemp(directory)) {
    error_ = "no temporary directory";
    return;
  }
  const std::string ready = std::string(directory) + "/ready";
  manager_ = spawn({"openbox", "--sm-disable", "--startup", "touch " + ready});
  if (manager_ <= 0) {
    error_ = "openbox could not be started (Debian package openbox)";
  } else {
    const auto deadline = Clock::now() + std::chrono::seconds(60);
    struct stat status;
    while (stat(ready.c_str(), &status) != 0) {
      // waitpid with WNOHANG gives 0 while openbox runs, so an early exit ends the wait without
      // using up the 60 seconds.
      if (Clock::now() > deadline || waitpid(manager_, nullptr, WNOHANG) == manager_) {
        error_ = "openbox did not take the screen";
        break;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  }
  std::error_code ignored;
  std::filesystem::remove_all(directory, ignored);
}

WindowManager::~WindowManager() {
  // The manager is a client of the server, so it stops first.
  stop(manager_);
  stop(server_);
  // Without a server the constructor returned before touching DISPLAY, so there is nothing to
  // restore.
  if (server_ <= 0) return;
  if (had_display_)
    setenv("DISPLAY", previous_display_.c_str(), 1);
  else
    unsetenv("DISPLAY");
}

}  // namespace tests
