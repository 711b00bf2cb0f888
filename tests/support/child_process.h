// Runs a program as a child process with a time limit and collects what it wrote.
//
//   auto out = tests::run_child({binary, "--flag"}, {{"DISPLAY", std::nullopt}}, 30s);
//   EXPECT_EQ(out.status, 101);
#pragma once

#include <chrono>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace tests {

struct ChildOutput {
  int status = -1;         // exit status, or -1 when killed by a signal or the time limit
  bool timed_out = false;  // the time limit passed and the child was killed
  std::string out;         // standard output
  std::string err;         // standard error
};

// Environment changes: a value sets the variable, nullopt removes it.
using EnvironmentChanges = std::map<std::string, std::optional<std::string>>;

// The arrays an exec call takes: `argv` (argv[0] is the program path) and the current environment
// changed by `env`, each ending with a null pointer. Made before fork, so the child only reads them.
class ExecArrays {
 public:
  ExecArrays(const std::vector<std::string>& argv, const EnvironmentChanges& env);
  ExecArrays(const ExecArrays&) = delete;
  ExecArrays& operator=(const ExecArrays&) = delete;

  [[nodiscard]] const char* program() const { return args_[0]; }
  [[nodiscard]] char* const* argv() const { return args_.data(); }
  [[nodiscard]] char* const* envp() const { return envp_.data(); }

 private:
  std::vector<std::string> arg_texts_;
  std::vector<std::string> env_texts_;
  std::vector<char*> args_;
  std::vector<char*> envp_;
};

// Runs `argv` (argv[0] is the program path) with the current environment changed by `env`,
// waits at most `timeout` and kills the child when it passes.
ChildOutput run_child(const std::vector<std::string>& argv, const EnvironmentChanges& env = {},
                      std::chrono::milliseconds timeout = std::chrono::seconds(30));

}  // namespace tests
