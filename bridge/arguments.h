// Reading a command's arguments: each is a member of the JSON body, read by name; a failure is
// answered with "invalid args `<name>` for command `<command>`: <detail>".
//
//   auto event = required_argument(call, "event");
//   if (!event) return answer_error(call, event.error());
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "bridge/ports.h"
#include "standards/base/result.h"

namespace quillora::bridge {

// The argument error text for `name` of the call's command with `detail`.
[[nodiscard]] Error argument_error(const CommandInvocation& call, std::string_view name, std::string_view detail);

// A required argument: fails when the body is bytes, not an object, or lacks the member, and for
// an argument without a name. A member that holds null is present and is given as null, for the
// argument's reader to accept or refuse.
[[nodiscard]] Result<nlohmann::json> required_argument(const CommandInvocation& call, std::string_view name);

// An optional argument: absent or null gives nothing.
[[nodiscard]] Result<std::optional<nlohmann::json>> optional_argument(const CommandInvocation& call, std::string_view name);
// An optional argument's text as the page wrote it, unread: absent or null gives nothing.
[[nodiscard]] Result<std::optional<std::string_view>> optional_member_text(const CommandInvocation& call,
                                                                           std::string_view name);

// The JSON reader's message for a value of the wrong form, e.g.
// "invalid type: integer `7`, expected a string".
[[nodiscard]] std::string invalid_type(const nlohmann::json& value, std::string_view expected);

// Typed readers of one value; the error is the reader's message.
[[nodiscard]] Result<std::string> read_string(const nlohmann::json& value);
[[nodiscard]] Result<std::uint32_t> read_u32(const nlohmann::json& value);

// A required argument of one of the typed forms above, with the argument error on failure.
[[nodiscard]] Result<std::string> string_argument(const CommandInvocation& call, std::string_view name);
[[nodiscard]] Result<std::uint32_t> u32_argument(const CommandInvocation& call, std::string_view name);
// An optional text argument: absent or null gives nothing.
[[nodiscard]] Result<std::optional<std::string>> optional_string_argument(const CommandInvocation& call,
                                                                          std::string_view name);

// Answers the call with an error text (a JSON string).
void answer_error(CommandInvocation& call, const Error& error);
void answer_error_text(CommandInvocation& call, std::string text);

}  // namespace quillora::bridge
