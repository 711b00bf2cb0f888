// A program started in the background for the length of a test: its standard error is
// collected, and it is killed if it is still running when the test ends.
//
//   tests::Launched app({binary}, {{"DISPLAY", ":99"}});
//   auto status = app.wait(20s);   // nullopt while it runs
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include <sys/types.h>

#include "tests/support/child_process.h"

namespace tests {

class Launched {
 public:
  Launched(const std::vector<std::string>& argv, const EnvironmentChanges& env);
  ~Launched();
  Launched(const Launched&) = delete;
  Launched& operator=(const Launched&) = delete;

  [[nodiscard]] pid_t pid() const { return pid_; }
  // Waits for the exit status (-1 after a signal), at most `timeout`.
  [[nodiscard]] std::optional<int> wait(std::chrono::milliseconds timeout);
  // What the program wrote to standard error so far.
  [[nodiscard]] std::string err();

 private:
  pid_t pid_ = -1;
  int err_fd_ = -1;
  std::string err_;
  std::optional<int> status_;
};

// A fresh directory for the program's XDG directories and home, removed at the end of the test.
class TemporaryHome {
 public:
  TemporaryHome();
  ~TemporaryHome();
  [[nodiscard]] const std::string& path() const { return path_; }
  // HOME and the XDG base directories below the temporary directory (and no accessibility bridge).
  [[nodiscard]] EnvironmentChanges environment() const;

 private:
  std::string path_;
};

}  // namespace tests
