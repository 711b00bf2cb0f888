#include "bridge/script_text.h"

#include <charconv>
#include <iterator>

#include <fmt/format.h>

namespace quillora::bridge {

std::string single_quoted(std::string_view text) {
  std::string out;
  out.reserve(text.size() + 2);
  out += '\'';
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    switch (c) {
      case '\\': out += "\\\\"; break;
      case '\'': out += "\\'"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      default:
        // U+2028 and U+2029 (E2 80 A8/A9) end a line in older engines' string literals.
        if (c == '\xE2' && i + 2 < text.size() && text[i + 1] == '\x80' && (text[i + 2] == '\xA8' || text[i + 2] == '\xA9')) {
          out += text[i + 2] == '\xA8' ? "\\u2028" : "\\u2029";
          i += 2;
        } else {
          out += c;
        }
    }
  }
  out += '\'';
  return out;
}

std::string json_byte_array(std::span<const std::uint8_t> bytes) {
  std::string out;
  append_json_byte_array(out, bytes);
  return out;
}

void append_json_byte_array(std::string& out, std::span<const std::uint8_t> bytes) {
  out.reserve(out.size() + bytes.size() * 4 + 2);
  out += '[';
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (i != 0) out += ',';
    append_decimal(out, bytes[i]);
  }
  out += ']';
}

void append_decimal(std::string& out, std::uint64_t number) {
  char digits[20];
  const auto end = std::to_chars(std::begin(digits), std::end(digits), number).ptr;
  out.append(digits, end);
}

std::string json_for_script(std::string_view json_text) {
  constexpr std::size_t max_literal_json = 10240;
  if (json_text.size() > max_literal_json && (json_text.front() == '{' || json_text.front() == '[')) {
    return fmt::format("JSON.parse({})", single_quoted(json_text));
  }
  return std::string(json_text);
}

std::string run_callback_script(std::uint32_t id, std::string_view argument) {
  std::string out;
  append_run_callback(out, id, [argument](std::string& script) { script += argument; });
  return out;
}

void append_run_callback(std::string& out, std::uint32_t id, const std::function<void(std::string&)>& write_argument) {
  out += "window.__VELTO_INTERNALS__.runCallback(";
  append_decimal(out, id);
  out += ", ";
  write_argument(out);
  out += ')';
}

void fill_placeholder(std::string& source, std::string_view placeholder, std::string_view value) {
  for (auto at = source.find(placeholder); at != std::string::npos; at = source.find(placeholder, at + value.size())) {
    source.replace(at, placeholder.size(), value);
  }
}

}  // namespace quillora::bridge
