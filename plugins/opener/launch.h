// Starting the user's launcher programs, detached from the program: the launcher runs in a session
// of its own, its parent gone, its standard streams on the null device, and the program learns
// only whether it could be executed.
//
//   if (auto opened = open_with_default_launchers("https://quillora.example/"); !opened)
//     answer_error(call, opened.error());
#pragma once

#include <filesystem>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "standards/base/result.h"

namespace quillora::plugins::opener {

// Starts `program` (looked up on PATH as exec does) with `arguments`, inheriting the environment
// and the working directory, through a double fork: the intermediate child ends at once, the
// launcher leads a new session with the null device on its three standard streams. Succeeds once
// the launcher has been executed; otherwise fails with the system's text of what failed (the
// fork, the new session, or the execution itself). Nothing waits for the launcher.
[[nodiscard]] Result<void> start_detached(const std::string& program, const std::vector<std::string>& arguments);

// Facts about the system the default launchers depend on, each found once on first need and
// remembered; concurrent first uses wait for the one result. Files are read below `root`.
class SystemProbe {
 public:
  explicit SystemProbe(std::filesystem::path root = "/") : root_(std::move(root)) {}

  // The Windows Subsystem for Linux, outside a container: "microsoft" (in any case) in
  // /proc/sys/kernel/osrelease or, failing that, in /proc/version.
  [[nodiscard]] bool is_wsl();
  // A container: /.dockerenv exists, or /proc/self/cgroup holds "docker".
  [[nodiscard]] bool in_container();

 private:
  std::filesystem::path root_;
  std::once_flag wsl_once_;
  bool wsl_ = false;
  std::once_flag container_once_;
  bool container_ = false;
};

// The probe of this process, reading the real files.
[[nodiscard]] SystemProbe& system_probe();

struct Launcher {
  std::string program;
  std::vector<std::string> arguments;

  friend bool operator==(const Launcher&, const Launcher&) = default;
};

// The default launchers for `address`, in the order they are tried: "wslview" under the Windows
// Subsystem for Linux (an absolute path made relative to the working directory first), then
// "xdg-open", "gio" "open", "gnome-open" and "kde-open".
[[nodiscard]] std::vector<Launcher> default_launchers(std::string_view address, SystemProbe& probe);

// Starts the default launchers in turn until one starts; when none does, fails with the error of
// the last.
[[nodiscard]] Result<void> open_with_default_launchers(std::string_view address, SystemProbe& probe = system_probe());

}  // namespace quillora::plugins::opener
