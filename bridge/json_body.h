// A JSON request body kept as the text the page sent. The text is checked once when it arrives,
// in one pass that also notes where each top-level member lies; a command then reads only the
// members it asks for, and can pass a member on as the page wrote it. Bodies are most often an
// object of a few arguments, and one of them may be large: no tree of the whole body is built.
//
//   auto body = JsonBody::read(std::move(text));
//   if (!body) return fail("{}", body.error().message);
//   auto event = body->member("event");             // parsed alone: an nlohmann value or nothing
//   auto payload = body->member_text("payload");    // the page's own text of that member
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "standards/base/result.h"

namespace quillora::bridge {
namespace detail {

// Where one member of a top-level object lies in the body's text.
struct JsonMember {
  std::size_t name_begin, name_end;    // the name's text between its quotes
  std::size_t value_begin, value_end;  // the value's text
  bool name_escaped;                   // the name holds "\" escapes and must be decoded to compare
};

}  // namespace detail

class JsonBody {
 public:
  // The body null, as a call that sends none.
  JsonBody() : JsonBody(nlohmann::json()) {}
  // A body made in code, written out as compact JSON text (invalid UTF-8 replaced). Not explicit on
  // purpose: an nlohmann value also converts to Bytes, so assigning one to a `Body` as it is then
  // fails to compile as ambiguous instead of quietly becoming bytes.
  JsonBody(const nlohmann::json& value);

  // Checks `text` as the bridge's JSON reader does (read_json): the same texts pass, and a text
  // that fails gives the reader's own error. `enclosing_levels` are as for read_json.
  [[nodiscard]] static Result<JsonBody> read(std::string text, std::size_t enclosing_levels = 0);

  // Checks the one value that starts at `position` of `text` (after white space) as read() would
  // check it alone, and moves `position` past it. Nothing when it fails, or when it is one of the
  // rare forms that read() leaves to the reader: a caller that needs the reader's verdict asks it.
  [[nodiscard]] static std::optional<JsonBody> read_value(std::string_view text, std::size_t& position);

  [[nodiscard]] bool is_object() const { return is_object_; }
  // The text of the member `name`, without the white space around it; for a name given twice, the
  // last one, as the reader keeps it. Nothing when the body is not an object or has no such member.
  [[nodiscard]] std::optional<std::string_view> member_text(std::string_view name) const;
  // The member `name` read as a value (see member_text).
  [[nodiscard]] std::optional<nlohmann::json> member(std::string_view name) const;
  // The whole body as a value, read each time it is asked for.
  [[nodiscard]] nlohmann::json value() const;
  [[nodiscard]] const std::string& text() const { return text_; }

 private:
  JsonBody(std::string text, std::vector<detail::JsonMember> members, bool is_object);
  [[nodiscard]] bool has_name(const detail::JsonMember& member, std::string_view name) const;

  std::string text_;
  std::vector<detail::JsonMember> members_;
  bool is_object_ = false;
};

}  // namespace quillora::bridge
