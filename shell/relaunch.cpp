#include "shell/relaunch.h"

#include <signal.h>
#include <spawn.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "shell/application.h"
#include "shell/main_loop.h"
#include "standards/base/diagnostics.h"

extern char** environ;

namespace quillora::shell {
namespace {

std::atomic<bool> relaunch_mark{false};

}  // namespace

void request_relaunch(Application& app) {
  relaunch_mark.store(true);
  if (MainLoop::get().post_behind([&app] { app.request_exit(relaunch_exit_code); })) return;
  app.clean_up_before_exit();
  relaunch_program(app.start_environment());
}

bool relaunch_requested() { return relaunch_mark.load(); }

void relaunch_program(const StartEnvironment& start) {
  const std::string* program = start.appimage ? &*start.appimage : nullptr;
  if (!program) {
    if (!starting_executable_path()) std::exit(0);
    program = &*starting_executable_path();
  }
  std::vector<char*> argv{const_cast<char*>(program->c_str())};
  for (std::size_t i = 1; i < start.arguments.size(); ++i) argv.push_back(const_cast<char*>(start.arguments[i].c_str()));
  argv.push_back(nullptr);
  // The new process starts as a program started from a shell would: no signal blocked, and the
  // broken-pipe signal, which this process ignores, back to its default.
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t signals;
  sigemptyset(&signals);
  posix_spawnattr_setsigmask(&attributes, &signals);
  sigaddset(&signals, SIGPIPE);
  posix_spawnattr_setsigdefault(&attributes, &signals);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
  pid_t child = 0;
  const int error = posix_spawn(&child, program->c_str(), nullptr, &attributes, argv.data(), environ);
  posix_spawnattr_destroy(&attributes);
  if (error != 0) diagnostics::warn("failed to restart app: {}", std::strerror(error));
  std::exit(0);
}

}  // namespace quillora::shell
