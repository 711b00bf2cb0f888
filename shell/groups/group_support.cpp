/*
 * Carries a call through a synchronous group: SyncGroup looks the name up in its table, runs the
 * command and hands the result to answer, which sends JSON or the error. The list readers turn an
 * argument into typed elements or one error naming that argument.
 */
#include "shell/groups/group_support.h"

#include "bridge/arguments.h"
#include "shell/web_view.h"

namespace quillora::shell {

using nlohmann::json;

// Invalid UTF-8 in a result is replaced in the output; with the default handler, dump would throw
// instead. The responder is moved from, so a call is answered once.
void answer(bridge::CommandInvocation& call, const Result<Value>& result) {
  if (!result) return bridge::answer_error(call, result.error());
  std::move(call.responder).respond(
      bridge::CommandReply::json(result->dump(-1, ' ', false, nlohmann::json::error_handler_t::replace)));
}

bool SyncGroup::handle(bridge::CommandInvocation& call) {
  const auto command = find_command(commands_, call.command);
  // An unknown name leaves the call unanswered, and false tells the dispatcher so.
  if (!command) return false;
  answer(call, command(app_, call));
  return true;
}

WebView* calling_web_view(const bridge::CommandInvocation& call) { return dynamic_cast<WebView*>(call.web_view.get()); }

namespace {

// The elements of a required list argument, each read by `read`.
template <typename T, typename Read>
Result<std::vector<T>> list_argument(const bridge::CommandInvocation& call, std::string_view name, Read read) {
  auto value = bridge::required_argument(call, name);
  if (!value) return std::unexpected(value.error());
  if (!value->is_array()) return std::unexpected(bridge::argument_error(call, name, bridge::invalid_type(*value, "a sequence")));
  std::vector<T> elements;
  elements.reserve(value->size());
  for (const auto& element : *value) {
    auto read_element = read(element);
    // The first bad element fails the whole list, and its message is wrapped again so that it
    // names the argument.
    if (!read_element) return std::unexpected(bridge::argument_error(call, name, read_element.error().message));
    elements.push_back(std::move(*read_element));
  }
  return elements;
}

Result<std::uint8_t> read_u8(const json& value) {
  if (value.is_number_integer()) {
    // The range is checked at 64 bits before narrowing: 255 passes, while 256 would otherwise wrap
    // to 0. Negative numbers are held signed, hence the second test. A 1.0 is no integer and falls
    // through to the type error.
    if (value.is_number_unsigned() ? value.get<std::uint64_t>() <= 255
                                   : value.get<std::int64_t>() >= 0 && value.get<std::int64_t>() <= 255)
      return value.get<std::uint8_t>();
    return fail("invalid value: integer `{}`, expected u8", value.dump());
  }
  return fail("{}", bridge::invalid_type(value, "u8"));
}

}  // namespace

Result<std::vector<std::string>> string_list_argument(const bridge::CommandInvocation& call, std::string_view name) {
  return list_argument<std::string>(call, name, bridge::read_string);
}

Result<std::vector<std::uint8_t>> byte_list_argument(const bridge::CommandInvocation& call, std::string_view name) {
  return list_argument<std::uint8_t>(call, name, read_u8);
}

}  // namespace quillora::shell
