// A directory of fake launcher programs for PATH: each records its arguments, its process status
// (parent, session) and where its standard streams lead, then exits with the status it was made
// with. The directory goes when the object does.
//
//   tests::FakeLaunchers launchers;
//   launchers.add("xdg-open");
//   setenv("PATH", launchers.directory().c_str(), 1);
//   ... open an address ...
//   auto launch = launchers.wait_for("xdg-open");
#pragma once

#include <sys/types.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

namespace tests {

struct LauncherRecord {
  std::vector<std::string> arguments;
  pid_t pid = 0;
  pid_t parent = 0;
  pid_t session = 0;
  std::vector<std::string> streams;  // the targets of its descriptors 0, 1 and 2
  std::vector<int> descriptors;      // every descriptor open in it (the shell's own among them)
  std::string blocked_signals;       // its mask of blocked signals, in hexadecimal
};

class FakeLaunchers {
 public:
  FakeLaunchers();
  ~FakeLaunchers();
  FakeLaunchers(const FakeLaunchers&) = delete;
  FakeLaunchers& operator=(const FakeLaunchers&) = delete;

  [[nodiscard]] const std::string& directory() const { return directory_; }

  // A launcher `name` that records its start and exits with `status`.
  void add(const std::string& name, int status = 0) const;
  // The same without its "#!" line, which exec runs with the shell.
  void add_without_interpreter_line(const std::string& name) const;
  // A file `name` that exec refuses (no execute permission).
  void add_not_executable(const std::string& name) const;

  // The starts of `name` recorded so far, in no particular order.
  [[nodiscard]] std::vector<LauncherRecord> records(const std::string& name) const;
  // The starts of every launcher so far, by name, sorted by name.
  [[nodiscard]] std::vector<std::string> started() const;
  // Waits until `name` has recorded `count` starts, at most `timeout`; gives the records then.
  [[nodiscard]] std::vector<LauncherRecord> wait_for(const std::string& name, std::size_t count = 1,
                                                     std::chrono::milliseconds timeout = std::chrono::seconds(20)) const;

 private:
  std::string directory_;
};

}  // namespace tests
