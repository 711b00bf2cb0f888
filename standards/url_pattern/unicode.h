// UTF-8 helpers shared by the pattern parsers and the regular-expression engine.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace url_pattern::detail {

inline constexpr char32_t replacement_character = 0xFFFD;

// Decodes the code point at `text[index]` and advances `index` past it; a malformed or truncated
// sequence reads as U+FFFD and consumes one byte.
[[nodiscard]] char32_t decode_utf8_sequence(std::string_view text, std::size_t& index);
[[nodiscard]] inline char32_t decode_utf8(std::string_view text, std::size_t& index) {
  const auto lead = static_cast<unsigned char>(text[index]);
  if (lead < 0x80) {
    ++index;
    return lead;
  }
  return decode_utf8_sequence(text, index);
}

void append_utf8(std::string& out, char32_t code_point);

[[nodiscard]] bool is_valid_utf8(std::string_view text);

// The text with every malformed sequence replaced by U+FFFD, as a Web IDL USVString would be.
[[nodiscard]] std::string to_scalar_value_string(std::string_view text);

[[nodiscard]] constexpr bool is_ascii(char32_t c) { return c < 0x80; }

}  // namespace url_pattern::detail
