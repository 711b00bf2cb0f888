// Result values: every operation that can fail returns `Result<T>`, an expected value or an `Error`
// that carries the text to report.
//
//   Result<int> parse_port(std::string_view text);
//   if (auto port = parse_port(text); !port) return std::unexpected(port.error());
#pragma once

#include <expected>
#include <string>
#include <utility>

#include <fmt/format.h>

namespace quillora {

// A failure: its text, as the system reports it.
struct Error {
  std::string message;

  friend bool operator==(const Error&, const Error&) = default;
};

template <typename T>
using Result = std::expected<T, Error>;

// An unexpected value holding a formatted error text.
template <typename... Args>
[[nodiscard]] std::unexpected<Error> fail(fmt::format_string<Args...> format, Args&&... args) {
  return std::unexpected(Error{fmt::format(format, std::forward<Args>(args)...)});
}

}  // namespace quillora
