/*
 * Reads two optional JSON arguments of a command into typed values. Each public function passes a
 * reader to one shared template, which deals with a missing argument and adds the argument's name
 * to the reader's message, so the readers see just the JSON value.
 */
#include "plugins/updater/arguments.h"

#include <cstdint>
#include <limits>

#include "bridge/arguments.h"

namespace quillora::plugins::updater {
namespace {

using nlohmann::json;

// Stops at the first malformed pair. Order and duplicates are kept, and an empty array gives an
// empty list, which is not the same as an absent argument.
Result<HeaderList> read_header_pairs(const json& value) {
  if (!value.is_array()) return fail("{}", bridge::invalid_type(value, "a sequence"));
  HeaderList headers;
  for (const auto& pair : value) {
    if (!pair.is_array()) return fail("{}", bridge::invalid_type(pair, "a tuple of size 2"));
    if (pair.size() != 2) return fail("invalid length {}, expected a tuple of size 2", pair.size());
    auto name = bridge::read_string(pair[0]);
    if (!name) return std::unexpected(name.error());
    auto text = bridge::read_string(pair[1]);
    if (!text) return std::unexpected(text.error());
    headers.emplace_back(std::move(*name), std::move(*text));
  }
  return headers;
}

Result<std::chrono::milliseconds> read_milliseconds(const json& value) {
  if (value.is_number_unsigned()) {
    // Beyond what a duration in milliseconds holds, the wait is as good as endless.
    const auto count = value.get<std::uint64_t>();
    // Without the clamp, 18446744073709551615 would turn into a duration of -1 ms.
    const auto most = static_cast<std::uint64_t>(std::numeric_limits<std::chrono::milliseconds::rep>::max());
    return std::chrono::milliseconds(static_cast<std::chrono::milliseconds::rep>(std::min(count, most)));
  }
  // A negative number such as -5 gets here and is quoted in the message; 1.5 falls through to the
  // type error.
  if (value.is_number_integer()) return fail("invalid value: integer `{}`, expected u64", value.dump());
  return fail("{}", bridge::invalid_type(value, "u64"));
}

// The optional argument `name` read by `reader`, with the argument error on failure.
template <typename Reader>
auto optional_of(const bridge::CommandInvocation& call, std::string_view name, Reader reader)
    -> Result<std::optional<typename decltype(reader(json()))::value_type>> {
  // Two layers: the outer one holds a failed lookup, the inner one is empty when there is no value
  // to read.
  auto value = bridge::optional_argument(call, name);
  if (!value) return std::unexpected(value.error());
  if (!*value) return std::nullopt;
  auto read = reader(**value);
  if (!read) return std::unexpected(bridge::argument_error(call, name, read.error().message));
  return std::move(*read);
}

}  // namespace

Result<std::optional<HeaderList>> headers_argument(const bridge::CommandInvocation& call) {
  return optional_of(call, "headers", read_header_pairs);
}

Result<std::optional<std::chrono::milliseconds>> timeout_argument(const bridge::CommandInvocation& call) {
  return optional_of(call, "timeout", read_milliseconds);
}

}  // namespace quillora::plugins::updater
