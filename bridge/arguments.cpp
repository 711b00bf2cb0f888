/*
 * Reads command arguments out of a call's JSON body and turns each failure into an error text for
 * the page. An argument passes through json_body, then required_argument or optional_argument,
 * then read_string or read_u32, which check type and range. The readers know neither argument nor
 * command, so the typed functions wrap their messages with argument_error, while errors from the
 * earlier steps are already wrapped and pass unchanged. A handler ends a failed call by giving the
 * error to answer_error.
 */
#include "bridge/arguments.h"

#include <fmt/format.h>

#include "bridge/text.h"

namespace quillora::bridge {

using nlohmann::json;

Error argument_error(const CommandInvocation& call, std::string_view name, std::string_view detail) {
  return Error{fmt::format("invalid args `{}` for command `{}`: {}", name, call.command, detail)};
}

namespace {

// The call's JSON body; a bytes body is an error for every argument.
Result<const JsonBody*> json_body(const CommandInvocation& call, std::string_view name) {
  // The pointer leads into `call.body`, so it holds only while the call lives and its body is
  // neither moved nor replaced.
  if (const auto* body = std::get_if<JsonBody>(&call.body)) return body;
  return std::unexpected(argument_error(
      call, name,
      fmt::format("command {} expected a value for key {} but the IPC call used a bytes payload", call.command, name)));
}

}  // namespace

Result<std::optional<std::string_view>> optional_member_text(const CommandInvocation& call, std::string_view name) {
  auto body = json_body(call, name);
  if (!body) return std::unexpected(std::move(body).error());
  auto text = (*body)->member_text(name);
  // Compares raw JSON text: a bare null counts as absent, while the string "null" still has its
  // quotes and is kept. An absent member compares unequal and stays empty.
  return text == "null" ? std::nullopt : text;
}

Result<std::optional<json>> optional_argument(const CommandInvocation& call, std::string_view name) {
  auto body = json_body(call, name);
  if (!body) return std::unexpected(std::move(body).error());
  auto value = (*body)->member(name);
  return value && value->is_null() ? std::nullopt : std::move(value);
}

Result<json> required_argument(const CommandInvocation& call, std::string_view name) {
  // Comes before the body check, so a nameless argument gets this message even when the body is
  // bytes.
  if (name.empty()) {
    return std::unexpected(
        argument_error(call, name, fmt::format("command {} has an argument with no name with a non-optional value", call.command)));
  }
  auto body = json_body(call, name);
  if (!body) return std::unexpected(std::move(body).error());
  auto value = (*body)->member(name);
  if (!value) {
    return std::unexpected(argument_error(call, name, fmt::format("command {} missing required key {}", call.command, name)));
  }
  // A member that holds null is present: the argument's reader refuses it with its own message.
  return std::move(*value);
}

std::string invalid_type(const json& value, std::string_view expected) {
  std::string found;
  switch (value.type()) {
    case json::value_t::null: found = "null"; break;
    case json::value_t::boolean: found = fmt::format("boolean `{}`", value.get<bool>()); break;
    case json::value_t::number_integer:
    case json::value_t::number_unsigned: found = fmt::format("integer `{}`", value.dump()); break;
    case json::value_t::number_float: found = fmt::format("floating point `{}`", value.dump()); break;
    case json::value_t::string: found = fmt::format("string {}", to_json_text(value)); break;
    case json::value_t::array: found = "sequence"; break;
    case json::value_t::object: found = "map"; break;
    default: found = "value"; break;
  }
  return fmt::format("invalid type: {}, expected {}", found, expected);
}

Result<std::string> read_string(const json& value) {
  if (!value.is_string()) return fail("{}", invalid_type(value, "a string"));
  return value.get<std::string>();
}

Result<std::uint32_t> read_u32(const json& value) {
  if (value.is_number_integer()) {
    // The library counts unsigned values as integers too, so the stored form picks the comparison;
    // read as signed, a value above INT64_MAX could turn negative. 4294967295 passes, 4294967296
    // and -1 give "invalid value", and 1.0 is a float and ends in "invalid type".
    if (value.is_number_unsigned() ? value.get<std::uint64_t>() <= UINT32_MAX
                                   : value.get<std::int64_t>() >= 0 && value.get<std::int64_t>() <= UINT32_MAX) {
      return value.get<std::uint32_t>();
    }
    return fail("invalid value: integer `{}`, expected u32", value.dump());
  }
  return fail("{}", invalid_type(value, "u32"));
}

Result<std::string> string_argument(const CommandInvocation& call, std::string_view name) {
  auto value = required_argument(call, name);
  if (!value) return std::unexpected(value.error());
  auto text = read_string(*value);
  // Only the reader's message is wrapped; wrapping the error of required_argument as well would
  // repeat the "invalid args" prefix.
  if (!text) return std::unexpected(argument_error(call, name, text.error().message));
  return text;
}

Result<std::optional<std::string>> optional_string_argument(const CommandInvocation& call, std::string_view name) {
  auto value = optional_argument(call, name);
  if (!value) return std::unexpected(value.error());
  // The outer result has succeeded here; the inner optional is empty for an absent or null member,
  // which is no error.
  if (!*value) return std::optional<std::string>();
  auto text = read_string(**value);
  if (!text) return std::unexpected(argument_error(call, name, text.error().message));
  return std::optional<std::string>(std::move(*text));
}

Result<std::uint32_t> u32_argument(const CommandInvocation& call, std::string_view name) {
  auto value = required_argument(call, name);
  if (!value) return std::unexpected(value.error());
  auto number = read_u32(*value);
  if (!number) return std::unexpected(argument_error(call, name, number.error().message));
  return number;
}

// Moves the responder out of the call, so a handler must not answer again after this.
void answer_error(CommandInvocation& call, const Error& error) {
  std::move(call.responder).respond(CommandReply::error_text(error.message));
}

void answer_error_text(CommandInvocation& call, std::string text) {
  std::move(call.responder).respond(CommandReply::error_text(std::move(text)));
}

}  // namespace quillora::bridge
