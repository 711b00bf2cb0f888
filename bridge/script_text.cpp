#include "bridge/script_text.h"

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
  out.reserve(bytes.size() * 4 + 2);
  out += '[';
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (i != 0) out += ',';
    fmt::format_to(std::back_inserter(out), "{}", bytes[i]);
  }
  out += ']';
  return out;
}

std::string json_for_script(std::string_view json_text) {
  constexpr std::size_t max_literal_json = 10240;
  if (json_text.size() > max_literal_json && (json_text.front() == '{' || json_text.front() == '[')) {
    return fmt::format("JSON.parse({})", single_quoted(json_text));
  }
  return std::string(json_text);
}

std::string run_callback_script(std::uint32_t id, std::string_view argument) {
  return fmt::format("window.__VELTO_INTERNALS__.runCallback({}, {})", id, argument);
}

}  // namespace quillora::bridge
