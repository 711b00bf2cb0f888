/*
 * Builds the fatal report and writes it to standard error. Both forms of report_fatal end in the
 * text one, which joins the calling thread's name and system number with the message and location.
 * The name is kept per thread, while the hint flag is shared by the whole process.
 */
#include "shell/fatal.h"

#include <pthread.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstring>

#include <fmt/format.h>

namespace quillora::shell {
namespace {

thread_local std::string current_thread_name;
std::atomic<bool> hint_given{false};

// The file names that std::source_location gives are those the compiler was handed, absolute
// in this build; the report shows them from the repository root.
constexpr std::string_view repository_root = QUILLORA_REPOSITORY_ROOT "/";

}  // namespace

std::string source_location_text(std::source_location location) {
  std::string_view file = location.file_name();
  // Only a leading root is cut; a path outside the repository stays whole.
  if (file.starts_with(repository_root)) file.remove_prefix(repository_root.size());
  return fmt::format("{}:{}:{}", file, location.line(), location.column());
}

std::string format_fatal_report(std::string_view name, long thread_id, std::string_view message,
                                std::string_view location) {
  return fmt::format("thread '{}' ({}) failed at {}:\n{}\n", name, thread_id, location, message);
}

std::string structured_system_error(int code) {
  // A number without an errno name gives null here and is shown as "unknown".
  const char* kind = strerrorname_np(code);
  return fmt::format("{{ code: {}, kind: {}, message: \"{}\" }}", code, kind ? kind : "unknown", std::strerror(code));
}

void report_fatal(std::string_view message, std::source_location location) {
  report_fatal(message, source_location_text(location));
}

void report_fatal(std::string_view message, std::string_view location) {
  std::string report = format_fatal_report(thread_name(), static_cast<long>(gettid()), message, location);
  // exchange returns the old value, so when several threads fail at once just one of them adds the
  // hint.
  if (!hint_given.exchange(true))
    report += "note: run the program under a debugger (gdb -ex run --args ...) to obtain a backtrace\n";
  std::fwrite(report.data(), 1, report.size(), stderr);
  std::fflush(stderr);
}

void set_thread_name(std::string_view name, SystemName system) {
  current_thread_name = name;
  if (system == SystemName::keep) return;
  // The system keeps 15 bytes and a terminating zero.
  const std::string kept(name.substr(0, 15));
  // The name is cut first because the call refuses a longer one instead of shortening it.
  pthread_setname_np(pthread_self(), kept.c_str());
}

// The view points into the calling thread's own string, so it holds only until that thread is
// renamed or ends.
std::string_view thread_name() {
  return current_thread_name.empty() ? std::string_view("<unnamed>") : std::string_view(current_thread_name);
}

}  // namespace quillora::shell
