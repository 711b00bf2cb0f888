// Data channels: a stream of messages from a running command to the page, named in the command's
// arguments as "__CHANNEL__:<id>". Small messages are evaluated in the page at once; large ones
// wait in the `ChannelStore` until the page fetches them with "plugin:__VELTO_CHANNEL__|fetch".
//
//   auto channel = parse_channel_argument(call, "onEvent", store);
//   if (!channel) return answer_error(call, channel.error());
//   (void)send_channel_message(*channel, ChannelBody::json(R"({"event":"Started"})"));
//   // the end message goes when the last copy of `channel` is let go
#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "bridge/ports.h"
#include "standards/base/result.h"

namespace quillora::bridge {

inline constexpr std::string_view channel_prefix = "__CHANNEL__:";
inline constexpr std::string_view channel_id_header = "Velto-Channel-Id";
// Messages at least this long travel through the store instead of the evaluated script.
inline constexpr std::size_t inline_bytes_limit = 1024;
inline constexpr std::size_t inline_json_limit = 8192;

// A message body: JSON text or bytes, exactly as the sender gave it.
struct ChannelBody {
  std::variant<CommandReply::Json, Bytes> value;

  [[nodiscard]] static ChannelBody json(std::string text) { return {CommandReply::Json{std::move(text)}}; }
  [[nodiscard]] static ChannelBody bytes(Bytes data) { return {std::move(data)}; }
  // The body as a command's reply; the body is moved into it.
  [[nodiscard]] CommandReply into_reply() &&;
};

// Large bodies waiting to be fetched, per web-view label.
class ChannelStore {
 public:
  // Stores `body` for `web_view` unless the directory no longer holds that very web view under its
  // label; gives the data id, or nothing when the body was dropped.
  [[nodiscard]] std::optional<std::uint32_t> store(const WebViewRef& web_view, ChannelBody body);
  // Removes and gives the body stored under `id` for the web view labelled `label`.
  [[nodiscard]] std::optional<ChannelBody> take(std::string_view label, std::uint32_t id);
  // Drops every body of a web view that closed.
  void remove_web_view(std::string_view label);

 private:
  struct Entry {
    std::uint32_t next_id = 0;
    std::map<std::uint32_t, ChannelBody> bodies;
  };
  std::mutex mutex_;
  std::map<std::string, Entry, std::less<>> entries_;
};

// One channel of one command call. Copies share the index counter; the end message is sent when
// the last copy is let go.
class DataChannel {
 public:
  DataChannel(std::uint32_t id, WebViewRef web_view, ChannelStore& store);

  [[nodiscard]] std::uint32_t id() const { return state_->id; }
  [[nodiscard]] const WebViewRef& web_view() const { return state_->web_view; }

  // Sends one message with the next index. Fails when an inline script cannot be handed over; a
  // stored message whose web view is gone is dropped silently.
  [[nodiscard]] Result<void> send(ChannelBody body) const;

 private:
  struct State {
    std::uint32_t id;
    WebViewRef web_view;
    ChannelStore* store;
    std::atomic<std::uint64_t> next_index{0};
    ~State();
  };
  std::shared_ptr<State> state_;
};

[[nodiscard]] inline Result<void> send_channel_message(const DataChannel& channel, ChannelBody body) {
  return channel.send(std::move(body));
}

// Reads the channel argument `name` of a call: a JSON string "__CHANNEL__:" followed by an unsigned
// 32-bit decimal id.
[[nodiscard]] Result<DataChannel> parse_channel_argument(const CommandInvocation& call, std::string_view name,
                                                         ChannelStore& store);
// The same for a value already read: the error for a value that is not a string is the reader's
// message (callers wrap it as an argument error); a bad text gives the channel-value error.
enum class ChannelValueError { not_a_string, bad_format };
[[nodiscard]] std::expected<std::uint32_t, std::pair<ChannelValueError, Error>> parse_channel_value(
    const nlohmann::json& value);

// Sends `body` once to callback `id` of `web_view`, by the same size rule as channel messages.
[[nodiscard]] Result<void> reply_channel(ChannelStore& store, const WebViewRef& web_view, std::uint32_t id,
                                         ChannelBody body);

// The channel fetch: takes the body named by the "Velto-Channel-Id" header from the caller's entry.
[[nodiscard]] Result<ChannelBody> fetch_channel_data(ChannelStore& store, std::string_view label, const Headers& headers);

}  // namespace quillora::bridge
