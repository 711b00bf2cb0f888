/*
 * Builds the argument and environment arrays, forks, and gathers the child's two output streams
 * through pipes. One poll loop drains both pipes together, so a child that fills one of them is
 * not blocked while the parent waits on the other. The loop normally ends when both pipes reach
 * end of file, or at the deadline, when the child's process group is killed; the child is then
 * reaped for its status.
 */
#include "tests/support/child_process.h"

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>

extern char** environ;

namespace tests {

ExecArrays::ExecArrays(const std::vector<std::string>& argv, const EnvironmentChanges& env) : arg_texts_(argv) {
  std::map<std::string, std::string> environment;
  for (char** entry = environ; *entry; ++entry) {
    const std::string text = *entry;
    // Splits at the first '=', so "A=b=c" gives the name A and the value "b=c".
    if (const auto equals = text.find('='); equals != std::string::npos)
      environment[text.substr(0, equals)] = text.substr(equals + 1);
  }
  for (const auto& [name, value] : env) {
    if (value) environment[name] = *value;
    else environment.erase(name);
  }
  for (const auto& [name, value] : environment) env_texts_.push_back(name + "=" + value);
  // Pointers are taken only once the vectors of strings are complete: a later push_back could move
  // the strings and leave the pointers dangling.
  for (auto& text : arg_texts_) args_.push_back(text.data());
  args_.push_back(nullptr);
  for (auto& text : env_texts_) envp_.push_back(text.data());
  envp_.push_back(nullptr);
}

ChildOutput run_child(const std::vector<std::string>& argv, const EnvironmentChanges& env,
                      std::chrono::milliseconds timeout) {
  const ExecArrays exec(argv, env);

  int out_pipe[2], err_pipe[2];
  if (pipe(out_pipe) != 0 || pipe(err_pipe) != 0) return {};
  const pid_t pid = fork();
  if (pid == 0) {
    dup2(out_pipe[1], STDOUT_FILENO);
    dup2(err_pipe[1], STDERR_FILENO);
    close(out_pipe[0]);
    close(err_pipe[0]);
    close(out_pipe[1]);
    close(err_pipe[1]);
    setpgid(0, 0);  // its own group, so the time limit ends its helpers too
    execve(exec.program(), exec.argv(), exec.envp());
    // Reached only when execve fails. _exit skips the exit handlers and stdio buffers copied from
    // the parent.
    _exit(127);
  }
  // While the parent held a write end, its reads would never see end of file.
  close(out_pipe[1]);
  close(err_pipe[1]);

  ChildOutput output;
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  pollfd fds[2] = {{out_pipe[0], POLLIN, 0}, {err_pipe[0], POLLIN, 0}};
  std::string* sinks[2] = {&output.out, &output.err};
  int open_pipes = 2;
  while (open_pipes > 0) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) {
      output.timed_out = true;
      kill(-pid, SIGKILL);
      break;
    }
    if (poll(fds, 2, static_cast<int>(left.count())) < 0) break;
    for (int i = 0; i < 2; ++i) {
      if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
      char buffer[4096];
      const auto n = read(fds[i].fd, buffer, sizeof buffer);
      if (n > 0) {
        sinks[i]->append(buffer, static_cast<std::size_t>(n));
      } else {
        // Zero is end of file and a negative count an error; either retires the pipe. poll ignores
        // entries whose descriptor is negative.
        close(fds[i].fd);
        fds[i].fd = -1;
        --open_pipes;
      }
    }
  }
  for (auto& fd : fds)
    if (fd.fd >= 0) close(fd.fd);
  int status = 0;
  waitpid(pid, &status, 0);
  // An exit code counts only without a timeout: a child that exits with 0 while a helper holds a
  // pipe open past the deadline still gives -1.
  output.status = (!output.timed_out && WIFEXITED(status)) ? WEXITSTATUS(status) : -1;
  return output;
}

}  // namespace tests
