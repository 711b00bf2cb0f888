// Diagnostics facade: warnings and notes of the shell and its plug-ins. The program installs no
// sink, so users see nothing; a test installs one to check that a diagnostic was given.
//
//   diagnostics::warn("failed to remove {}: {}", path, reason);
#pragma once

#include <functional>
#include <string_view>

#include <fmt/format.h>

namespace quillora::diagnostics {

enum class Level { debug, warning, error };

using Sink = std::function<void(Level, std::string_view)>;

// Installs `sink` (or none, with an empty function) and returns the one it replaces.
Sink set_sink(Sink sink);

[[nodiscard]] bool has_sink();
void emit(Level level, std::string_view message);

template <typename... Args>
void log(Level level, fmt::format_string<Args...> format, Args&&... args) {
  if (has_sink()) emit(level, fmt::format(format, std::forward<Args>(args)...));
}
template <typename... Args>
void debug(fmt::format_string<Args...> format, Args&&... args) {
  log(Level::debug, format, std::forward<Args>(args)...);
}
template <typename... Args>
void warn(fmt::format_string<Args...> format, Args&&... args) {
  log(Level::warning, format, std::forward<Args>(args)...);
}
template <typename... Args>
void error(fmt::format_string<Args...> format, Args&&... args) {
  log(Level::error, format, std::forward<Args>(args)...);
}

}  // namespace quillora::diagnostics
