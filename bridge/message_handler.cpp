/*
 * Reads a message object sent as JSON text into an IpcMessage, and chooses how the reply to it
 * travels back to the page. parse_ipc_message first tries QuickReader, which scans the text in
 * place; when that gives nothing, the whole text is read again into an nlohmann tree and its
 * fields are checked one at a time. message_answer later takes the same IpcMessage, whose callback
 * ids and blocked flag decide between a script and the reply channel.
 */
#include "bridge/message_handler.h"

#include <fmt/format.h>

#include <cstdint>
#include <optional>

#include "bridge/arguments.h"
#include "bridge/json_reader.h"
#include "bridge/script_text.h"
#include "bridge/text.h"

namespace quillora::bridge {
namespace {

using nlohmann::json;

// The pointer leads into `object` and holds only while that value lives unchanged.
Result<const json*> member(const json& object, const char* name) {
  const auto found = object.find(name);
  if (found == object.end()) return fail("missing field `{}`", name);
  return &*found;
}

Result<std::string> string_member(const json& object, const char* name) {
  auto value = member(object, name);
  if (!value) return std::unexpected(value.error());
  if (!(*value)->is_string()) return fail("invalid type for `{}`: expected a string", name);
  return (*value)->get<std::string>();
}

Result<std::uint32_t> id_member(const json& object, const char* name) {
  auto value = member(object, name);
  if (!value) return std::unexpected(value.error());
  auto id = read_u32(**value);
  if (!id) return fail("{} for `{}`", id.error().message, name);
  return *id;
}

// Null counts as absent for `options` and for both of its members, and leaves the defaults in
// `out`. Headers read before a bad one are already in `out`, so the caller must drop it on
// failure.
Result<void> read_options(const json& message, IpcMessage& out) {
  const auto options = message.find("options");
  if (options == message.end() || options->is_null()) return {};
  if (!options->is_object()) return fail("invalid type for `options`: expected an object");
  if (const auto headers = options->find("headers"); headers != options->end() && !headers->is_null()) {
    if (!headers->is_object()) return fail("invalid type for `options.headers`: expected an object");
    for (const auto& [name, value] : headers->items()) {
      if (!value.is_string()) return fail("invalid type for header `{}`: expected a string", name);
      out.request.headers.add(name, value.get<std::string>());
    }
  }
  if (const auto blocked = options->find("customProtocolIpcBlocked"); blocked != options->end() && !blocked->is_null()) {
    if (!blocked->is_boolean()) return fail("invalid type for `options.customProtocolIpcBlocked`: expected a boolean");
    out.custom_protocol_ipc_blocked = blocked->get<bool>();
  }
  return {};
}

// A quick reader for the message shape the page's own script writes: one object, no white space,
// only the six known members, each at most once, plain ASCII texts without escapes, callback ids
// as plain decimal integers and options of "customProtocolIpcBlocked" alone. It answers only when
// the text is exactly such a message; for anything else it gives nothing and the full parser
// decides, so results and error texts stay those of the full parser.
class QuickReader {
 public:
  explicit QuickReader(std::string_view text) : text_(text) {}

  std::optional<IpcMessage> read() {
    if (!take('{')) return std::nullopt;
    IpcMessage out;
    auto& request = out.request;
    // One bit for each member already read. The five required ones add up to 1 + 2 + 4 + 8 + 16 =
    // 31; `options` has 32 and may be missing.
    unsigned seen = 0;
    if (!take('}')) {
      do {
        std::string_view name;
        if (!plain_string(name) || !take(':')) return std::nullopt;
        unsigned bit = 0;
        bool ok = false;
        if (name == "cmd") {
          bit = 1;
          std::string_view value;
          ok = plain_string(value);
          if (ok) request.command.assign(value);
        } else if (name == "callback") {
          bit = 2;
          ok = id(request.callback);
        } else if (name == "error") {
          bit = 4;
          ok = id(request.error);
        } else if (name == "payload") {
          bit = 8;
          ok = payload(request.body);
        } else if (name == "__VELTO_INVOKE_KEY__") {
          bit = 16;
          std::string_view value;
          ok = plain_string(value);
          if (ok) request.invoke_key.assign(value);
        } else if (name == "options") {
          bit = 32;
          ok = options(out.custom_protocol_ipc_blocked);
        }
        // An unknown name leaves `ok` false. A second "cmd" finds bit 1 already set and also gives
        // up, which leaves repeated names to the full parser's own rule.
        if (!ok || (seen & bit) != 0) return std::nullopt;
        seen |= bit;
      } while (take(','));
      // A comma before the brace never gets this far: after "," the loop wants another quoted
      // name.
      if (!take('}')) return std::nullopt;
    }
    // Text after the closing brace, or a missing required member, ends the quick road. "{}" passes
    // the brace checks but stops here with `seen` at 0.
    if (position_ != text_.size() || (seen & 31) != 31) return std::nullopt;
    return out;
  }

 private:
  bool take(char c) {
    if (position_ < text_.size() && text_[position_] == c) {
      ++position_;
      return true;
    }
    return false;
  }

  bool take(std::string_view word) {
    // Near the end of the text substr gives a shorter piece, which cannot equal the word, so no
    // length check is needed. The position moves only on a full match.
    if (text_.substr(position_, word.size()) != word) return false;
    position_ += word.size();
    return true;
  }

  // A string of printable ASCII without escapes.
  bool plain_string(std::string_view& out) {
    if (!take('"')) return false;
    const auto start = position_;
    while (position_ < text_.size()) {
      const auto c = static_cast<unsigned char>(text_[position_]);
      if (c == '"') {
        out = text_.substr(start, position_ - start);
        ++position_;
        return true;
      }
      if (c < 0x20 || c > 0x7e || c == '\\') return false;
      ++position_;
    }
    return false;
  }

  bool id(std::uint32_t& out) {
    const auto start = position_;
    std::uint64_t value = 0;
    while (position_ < text_.size() && text_[position_] >= '0' && text_[position_] <= '9') {
      value = value * 10 + static_cast<unsigned>(text_[position_] - '0');
      // UINT32_MAX, 4294967295, has ten digits, so an eleventh settles the matter. Stopping there
      // also keeps the 64-bit sum from overflowing on a long run of digits.
      if (++position_ - start > 10) return false;
    }
    const auto length = position_ - start;
    // Refuses an empty number, a leading zero as in "07", and ten digits that are too large, such
    // as 4294967296.
    if (length == 0 || (length > 1 && text_[start] == '0') || value > UINT32_MAX) return false;
    // Forms such as 1.0 or 1e2 are left for the full parser to judge.
    if (position_ < text_.size() && (text_[position_] == '.' || text_[position_] == 'e' || text_[position_] == 'E')) {
      return false;
    }
    out = static_cast<std::uint32_t>(value);
    return true;
  }

  bool options(bool& blocked) {
    // Null and "{}" leave `blocked` at the value it came with.
    if (take("null")) return true;
    if (!take('{')) return false;
    if (take('}')) return true;
    if (!take("\"customProtocolIpcBlocked\":")) return false;
    if (take("true")) {
      blocked = true;
    } else if (take("false")) {
      blocked = false;
    } else if (!take("null")) {
      return false;
    }
    // A further member, such as "headers" after a comma, fails here and sends the message to the
    // full parser.
    return take('}');
  }

  // The payload value, checked where it stands. One that fails sends the whole message to the
  // full parser, which gives its verdict.
  bool payload(Body& out) {
    // On success position_ stands just past the value, where read() looks for "," or "}". The body
    // keeps the page's own text of the payload.
    auto body = JsonBody::read_value(text_, position_);
    if (!body) return false;
    out = std::move(*body);
    return true;
  }

  std::string_view text_;
  std::size_t position_ = 0;
};

}  // namespace

Result<IpcMessage> parse_ipc_message(std::string_view text, url::URL caller) {
  // `caller` is moved only inside this branch, which returns, so it is still whole for the full
  // parser below.
  if (auto quick = QuickReader(text).read()) {
    quick->request.url = std::move(caller);
    return std::move(*quick);
  }
  // The message object is one level above its payload, which may be as deep as any body.
  auto parsed = read_json(text, 1);
  if (!parsed) return std::unexpected(std::move(parsed).error());
  auto& message = *parsed;
  if (!message.is_object()) return fail("invalid type: expected a message object");

  IpcMessage out;
  auto& request = out.request;
  // The fields are checked in a fixed order, whatever their order in the text, so a message with
  // several faults reports the first of cmd, callback, error, payload, key and options.
  auto command = string_member(message, "cmd");
  if (!command) return std::unexpected(command.error());
  request.command = std::move(*command);
  auto callback = id_member(message, "callback");
  if (!callback) return std::unexpected(callback.error());
  request.callback = *callback;
  auto error = id_member(message, "error");
  if (!error) return std::unexpected(error.error());
  request.error = *error;
  const auto payload = message.find("payload");
  // Only a missing payload fails; an explicit null is a valid body.
  if (payload == message.end()) return fail("missing field `{}`", "payload");
  // The payload is written out again from the tree as compact text, so unlike on the quick road
  // its spacing is not the page's.
  request.body = JsonBody(*payload);
  auto key = string_member(message, "__VELTO_INVOKE_KEY__");
  if (!key) return std::unexpected(key.error());
  request.invoke_key = std::move(*key);
  if (auto options = read_options(message, out); !options) return std::unexpected(options.error());

  request.url = std::move(caller);
  return out;
}

std::string json_error_script(std::string_view message) {
  // The message is made valid UTF-8 before it is quoted as a script string.
  return fmt::format("console.error({})", single_quoted(fmt::format("JSON error: {}", utf8_lossy(message))));
}

MessageAnswer message_answer(const IpcMessage& message, const CommandReply& reply) {
  const auto& request = message.request;
  // The page must not have reported the custom protocol as blocked, and the reply to
  // channel_fetch_command itself always goes by script.
  const bool may_use_channel = !message.custom_protocol_ipc_blocked && request.command != channel_fetch_command;
  struct Visitor {
    const CommandRequest& request;
    bool may_use_channel;
    // Errors go by script whatever their size, and call the `error` id; successful replies call
    // `callback`.
    MessageAnswer operator()(const CommandReply::Error& error) const {
      return {MessageAnswer::Road::script, run_callback_script(request.error, json_for_script(to_json_text(error.value)))};
    }
    MessageAnswer operator()(const Bytes& bytes) const {
      // The script stays empty on this road: the caller still owns the reply and has to pass it on
      // itself.
      if (may_use_channel) return {MessageAnswer::Road::reply_channel, {}};
      return {MessageAnswer::Road::script, run_callback_script(request.callback, json_for_script(json_byte_array(bytes)))};
    }
    MessageAnswer operator()(const CommandReply::Json& json) const {
      // Only objects and arrays may take the channel: [1,2] can, while 12 or "done" goes by script
      // even when the channel is allowed. The empty test comes first because front() needs at
      // least one character.
      const bool structured = !json.text.empty() && (json.text.front() == '{' || json.text.front() == '[');
      if (structured && may_use_channel) return {MessageAnswer::Road::reply_channel, {}};
      return {MessageAnswer::Road::script, run_callback_script(request.callback, json_for_script(json.text))};
    }
  };
  return std::visit(Visitor{request, may_use_channel}, reply.value());
}

}  // namespace quillora::bridge
