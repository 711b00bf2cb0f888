#include "tests/plugins/opener/fake_launchers.h"

#include <stdlib.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

namespace tests {
namespace {

namespace fs = std::filesystem;

// Records are written under a temporary name and moved into place, so a record that exists is
// complete.
constexpr const char* script = R"script(#!/bin/sh
PATH=/usr/bin:/bin
stat=$(cat /proc/$$/stat)
streams="$(readlink /proc/$$/fd/0) $(readlink /proc/$$/fd/1) $(readlink /proc/$$/fd/2)"
descriptors=$(ls /proc/$$/fd | tr '\n' ' ')
blocked=$(sed -n 's/^SigBlk:[[:space:]]*//p' /proc/$$/status)
record="$(dirname "$0")/records/$(basename "$0").$$"
{
  for argument in "$@"; do printf 'arg %s\n' "$argument"; done
  printf 'stat %s\n' "$stat"
  printf 'streams %s\n' "$streams"
  printf 'descriptors %s\n' "$descriptors"
  printf 'blocked %s\n' "$blocked"
} > "$record.part" && mv "$record.part" "$record"
exit )script";

LauncherRecord parse(std::istream& in) {
  LauncherRecord record;
  for (std::string line; std::getline(in, line);) {
    if (line.starts_with("arg ")) {
      record.arguments.push_back(line.substr(4));
    } else if (line.starts_with("stat ")) {
      // "pid (name) state parent group session ...": the name may hold spaces, so read after ")".
      std::istringstream fields(line.substr(line.rfind(')') + 1));
      std::string state;
      pid_t group = 0;
      fields >> state >> record.parent >> group >> record.session;
      record.pid = std::stoi(line.substr(5));
    } else if (line.starts_with("descriptors ")) {
      std::istringstream numbers(line.substr(12));
      for (int number = 0; numbers >> number;) record.descriptors.push_back(number);
    } else if (line.starts_with("blocked ")) {
      record.blocked_signals = line.substr(8);
    } else if (line.starts_with("streams ")) {
      std::istringstream targets(line.substr(8));
      for (std::string target; targets >> target;) record.streams.push_back(target);
    }
  }
  return record;
}

}  // namespace

FakeLaunchers::FakeLaunchers() {
  std::string pattern = (fs::temp_directory_path() / "quillora-launchers-XXXXXX").string();
  directory_ = mkdtemp(pattern.data());
  fs::create_directory(fs::path(directory_) / "records");
}

FakeLaunchers::~FakeLaunchers() {
  std::error_code ignored;
  fs::remove_all(directory_, ignored);
}

void FakeLaunchers::add(const std::string& name, int status) const {
  const auto path = fs::path(directory_) / name;
  std::ofstream(path) << script << status << "\n";
  fs::permissions(path, fs::perms::owner_all);
}

void FakeLaunchers::add_without_interpreter_line(const std::string& name) const {
  const auto path = fs::path(directory_) / name;
  const std::string text = script;
  std::ofstream(path) << text.substr(text.find('\n') + 1) << "0\n";
  fs::permissions(path, fs::perms::owner_all);
}

void FakeLaunchers::add_not_executable(const std::string& name) const {
  const auto path = fs::path(directory_) / name;
  std::ofstream(path) << script << "0\n";
  fs::permissions(path, fs::perms::owner_read | fs::perms::owner_write);
}

std::vector<LauncherRecord> FakeLaunchers::records(const std::string& name) const {
  std::vector<LauncherRecord> found;
  for (const auto& entry : fs::directory_iterator(fs::path(directory_) / "records")) {
    const auto file = entry.path().filename().string();
    if (!file.starts_with(name + ".") || file.ends_with(".part")) continue;
    if (file.find('.', name.size() + 1) != std::string::npos) continue;
    std::ifstream in(entry.path());
    found.push_back(parse(in));
  }
  return found;
}

std::vector<std::string> FakeLaunchers::started() const {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(fs::path(directory_) / "records")) {
    const auto file = entry.path().filename().string();
    if (file.ends_with(".part")) continue;
    names.push_back(file.substr(0, file.rfind('.')));
  }
  std::ranges::sort(names);
  return names;
}

std::vector<LauncherRecord> FakeLaunchers::wait_for(const std::string& name, std::size_t count,
                                                    std::chrono::milliseconds timeout) const {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    auto found = records(name);
    if (found.size() >= count || std::chrono::steady_clock::now() >= deadline) return found;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

}  // namespace tests
