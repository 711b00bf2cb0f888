// A program started in the background for the length of a test: its standard error is
// collected, and it is killed if it is still running when the test ends.
//
//   tests::Launched app({binary}, {{"DISPLAY", ":99"}});
//   auto status = app.wait(20s);   // nullopt while it runs
#pragma once

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <sys/types.h>

#include "tests/support/child_process.h"

namespace tests {

class Launched {
 public:
  // Starts `argv` with the environment changed by `env`, in `working_directory` when one is given.
  Launched(const std::vector<std::string>& argv, const EnvironmentChanges& env,
           const std::optional<std::string>& working_directory = std::nullopt);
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

// A session bus of the test's own: a dbus-daemon listening below `directory`, stopped at the end
// of the test. Programs of one test meet there, and never those of tests that run at the same
// time.
class PrivateBus {
 public:
  explicit PrivateBus(const std::string& directory);
  ~PrivateBus();
  PrivateBus(const PrivateBus&) = delete;
  PrivateBus& operator=(const PrivateBus&) = delete;

  // The bus's address, empty when the daemon did not start.
  [[nodiscard]] const std::string& address() const { return address_; }

 private:
  pid_t pid_ = -1;
  std::string address_;
};

// A fresh directory for the program's XDG directories and home, with a session bus of its own,
// removed at the end of the test.
class TemporaryHome {
 public:
  TemporaryHome();
  ~TemporaryHome();
  [[nodiscard]] const std::string& path() const { return path_; }
  [[nodiscard]] const std::string& bus_address() const { return bus_->address(); }
  // HOME, the XDG base directories below the temporary directory, the private session bus (and
  // no accessibility bridge).
  [[nodiscard]] EnvironmentChanges environment() const;

 private:
  std::string path_;
  std::unique_ptr<PrivateBus> bus_;
};

}  // namespace tests
