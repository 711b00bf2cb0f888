// The fatal-error report of a start-up failure, and the process-wide start of the program.
//
//   shell::report_fatal(fmt::format("Failed to setup app: {}", error.message));
//   return shell::fatal_exit_status;
//
// The report names the thread (by the name the program gave it), the system's number of the
// thread and the source location on one line, then the message on its own line; the first report
// of a process adds a hint on obtaining a backtrace. The caller then lets go of what it holds and
// ends the process with `fatal_exit_status`.
#pragma once

#include <source_location>
#include <string>
#include <string_view>

namespace quillora::shell {

// The exit status of every fatal start-up failure.
inline constexpr int fatal_exit_status = 101;

// The message of an operation that was not expected to fail, before its error.
inline constexpr std::string_view unexpected_error_text = "an operation that cannot fail gave an error";

// Writes the fatal report of `message`, raised at `location`, to standard error.
void report_fatal(std::string_view message, std::source_location location = std::source_location::current());
// The same, with the location given as text ("src/lib:42:14").
void report_fatal(std::string_view message, std::string_view location);

// The report as text (what report_fatal writes, without the hint).
[[nodiscard]] std::string format_fatal_report(std::string_view thread_name, long thread_id, std::string_view message,
                                              std::string_view location);

// Whether naming a thread also renames it for the system (which keeps 15 bytes of the name). The
// main thread keeps the program's name there.
enum class SystemName { keep, set };

// Names the calling thread for its fatal reports, and with SystemName::set for the system too.
void set_thread_name(std::string_view name, SystemName system = SystemName::set);
// The name given with set_thread_name, or "<unnamed>".
[[nodiscard]] std::string_view thread_name();

// A system error (an errno value) with its code, its kind (the errno name) and the system's
// message: { code: 11, kind: EAGAIN, message: "Resource temporarily unavailable" }.
[[nodiscard]] std::string structured_system_error(int code);

// The source location as the report shows it: the path from the repository root, the line and
// the column ("src/lib/run.cpp:42:14").
[[nodiscard]] std::string source_location_text(std::source_location location);

}  // namespace quillora::shell
