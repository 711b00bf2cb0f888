/*
 * Carries message bodies from commands to page callbacks by one of two routes, chosen by size. A
 * short body is written straight into a callback script; a long one goes into ChannelStore, and a
 * small script makes the page fetch it by data id, which ends in fetch_channel_data taking it out
 * again. DataChannel numbers its messages and closes with an end message, while reply_channel
 * sends one body with neither. A mutex guards the store's entries, and a channel's copies share
 * one atomic index.
 */
#include "bridge/channels.h"

#include <fmt/format.h>

#include "bridge/arguments.h"
#include "bridge/message_handler.h"
#include "bridge/script_text.h"
#include "bridge/text.h"

namespace quillora::bridge {
namespace {

// The limits are exclusive: 1023 bytes go inline, 1024 go to the store. Bytes are measured by
// their raw count, not by the length of the array text written into the script.
bool is_inline(const ChannelBody& body) {
  if (const auto* bytes = std::get_if<Bytes>(&body.value)) return bytes->size() < inline_bytes_limit;
  return std::get<CommandReply::Json>(body.value).text.size() < inline_json_limit;
}

// Appends the message as it is written into the script: bytes as an ArrayBuffer, JSON text unchanged.
void append_inline_value(std::string& out, const ChannelBody& body) {
  if (const auto* bytes = std::get_if<Bytes>(&body.value)) {
    out += "new Uint8Array(";
    append_json_byte_array(out, *bytes);
    out += ").buffer";
  } else {
    out += std::get<CommandReply::Json>(body.value).text;
  }
}

// Appends "{ <member>: <value>, index: <index> }".
void append_indexed(std::string& out, std::string_view member, std::uint64_t index,
                    const std::function<void(std::string&)>& write_value) {
  out += "{ ";
  out += member;
  out += ": ";
  write_value(out);
  out += ", index: ";
  append_decimal(out, index);
  out += " }";
}

// `response` is a JavaScript expression put in as it stands; it may use the name `response`, the
// parameter that holds the fetched body.
std::string fetch_script(std::uint32_t data_id, std::uint32_t callback, std::string_view response) {
  return fmt::format(
      "window.__VELTO_INTERNALS__.invoke('{}', null, {{ headers: {{ '{}': '{}' }} }}).then((response) => "
      "window.__VELTO_INTERNALS__.runCallback({}, {})).catch(console.error)",
      channel_fetch_command, channel_id_header, data_id, callback, response);
}

}  // namespace

CommandReply ChannelBody::into_reply() && {
  if (auto* bytes = std::get_if<Bytes>(&value)) return CommandReply::bytes(std::move(*bytes));
  return CommandReply::json(std::move(std::get<CommandReply::Json>(value).text));
}

std::optional<std::uint32_t> ChannelStore::store(const WebViewRef& web_view, ChannelBody body) {
  std::lock_guard lock(mutex_);
  const auto label = web_view->label();
  // Compares the web view itself, not just its label: a new web view may have taken the label and
  // would otherwise receive the old one's body. The lock is held through the insertion, so
  // remove_web_view cannot run in between.
  if (web_view->find_web_view(label) != web_view) return std::nullopt;
  auto& entry = entries_[label];
  // Ids count up per label and wrap to 0 after 4294967295; the loop then steps over ids whose
  // bodies still wait.
  auto id = entry.next_id++;
  while (entry.bodies.contains(id)) id = entry.next_id++;
  entry.bodies.emplace(id, std::move(body));
  return id;
}

std::optional<ChannelBody> ChannelStore::take(std::string_view label, std::uint32_t id) {
  std::lock_guard lock(mutex_);
  const auto entry = entries_.find(label);
  if (entry == entries_.end()) return std::nullopt;
  // Extracting under the lock removes the body, so of two fetches with one id only the first gets
  // it.
  auto node = entry->second.bodies.extract(id);
  if (node.empty()) return std::nullopt;
  return std::move(node.mapped());
}

void ChannelStore::remove_web_view(std::string_view label) {
  std::lock_guard lock(mutex_);
  if (const auto entry = entries_.find(label); entry != entries_.end()) entries_.erase(entry);
}

// Only the store's address is kept, so the store must outlive every later send of a large body.
DataChannel::DataChannel(std::uint32_t id, WebViewRef web_view, ChannelStore& store)
    : state_(std::make_shared<State>(id, std::move(web_view), &store)) {}

// The counter equals the number of sends: after messages 0, 1 and 2 the end carries index 3, and a
// channel that sent nothing ends with index 0. A destructor cannot return a failure, so the result
// is dropped.
DataChannel::State::~State() {
  const auto count = next_index.load();
  (void)web_view->run_callback(id, [count](std::string& out) {
    append_indexed(out, "end", count, [](std::string& value) { value += "true"; });
  });
}

Result<void> DataChannel::send(ChannelBody body) const {
  // Used up even if the message then fails or is dropped. A fetched message can arrive after a
  // later inline one, so the index is what tells their order.
  const auto index = state_->next_index.fetch_add(1);
  if (is_inline(body)) {
    return state_->web_view->run_callback(state_->id, [&](std::string& out) {
      append_indexed(out, "message", index, [&](std::string& value) { append_inline_value(value, body); });
    });
  }
  const auto data_id = state_->store->store(state_->web_view, std::move(body));
  if (!data_id) return {};
  return state_->web_view->evaluate_script(
      fetch_script(*data_id, state_->id, fmt::format("{{ message: response, index: {} }}", index)));
}

std::expected<std::uint32_t, std::pair<ChannelValueError, Error>> parse_channel_value(const nlohmann::json& value) {
  auto text = read_string(value);
  if (!text) return std::unexpected(std::pair{ChannelValueError::not_a_string, text.error()});
  const std::string_view view = *text;
  std::optional<std::uint32_t> id;
  if (view.size() >= channel_prefix.size() && view.starts_with(channel_prefix)) id = parse_u32(view.substr(channel_prefix.size()));
  if (!id) {
    return std::unexpected(std::pair{
        ChannelValueError::bad_format,
        Error{fmt::format("invalid channel value `{}`, expected a string in the `{}ID` format", view, channel_prefix)}});
  }
  return *id;
}

Result<DataChannel> parse_channel_argument(const CommandInvocation& call, std::string_view name, ChannelStore& store) {
  auto value = required_argument(call, name);
  if (!value) return std::unexpected(value.error());
  auto id = parse_channel_value(*value);
  if (!id) {
    auto& [kind, error] = id.error();
    // Only a value that is no string gets the argument wrapping; a malformed text keeps its own
    // message.
    if (kind == ChannelValueError::not_a_string) return std::unexpected(argument_error(call, name, error.message));
    return std::unexpected(std::move(error));
  }
  return DataChannel(*id, call.web_view, store);
}

Result<void> reply_channel(ChannelStore& store, const WebViewRef& web_view, std::uint32_t id, ChannelBody body) {
  if (is_inline(body)) {
    return web_view->run_callback(id, [&](std::string& out) { append_inline_value(out, body); });
  }
  const auto data_id = store.store(web_view, std::move(body));
  if (!data_id) return {};
  return web_view->evaluate_script(fetch_script(*data_id, id, "response"));
}

Result<ChannelBody> fetch_channel_data(ChannelStore& store, std::string_view label, const Headers& headers) {
  const auto header = headers.find(channel_id_header);
  std::optional<std::uint32_t> id;
  if (header && is_visible_ascii(*header)) id = parse_u32(*header);
  if (!id) return fail("missing channel id header");
  // Data ids repeat across labels, so the label is needed to find the right body.
  auto body = store.take(label, *id);
  if (!body) return fail("data not found");
  return std::move(*body);
}

}  // namespace quillora::bridge
