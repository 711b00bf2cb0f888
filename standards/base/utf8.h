// UTF-8 (RFC 3629; the well-formed byte sequences of Unicode 15, table 3-7): decoding one
// character at a time, a check of a whole text, and encoding a character. A byte that cannot start a well-formed sequence is reported
// as such and skipped alone, so callers choose what stands for it.
//
//   for (std::size_t position = 0; position < text.size();) {
//     const std::size_t start = position;
//     if (auto c = utf8::decode_next(text, position)) use(*c);
//     else use_invalid_byte(text[start]);
//   }
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace quillora::utf8 {

// Decodes the character at `position` (which must be inside `text`) and moves past it. On a byte
// that does not begin a well-formed sequence (an overlong form, a surrogate, a value beyond
// U+10FFFF, a stray continuation byte, a truncated sequence) gives nothing and moves past that one
// byte.
[[nodiscard]] constexpr std::optional<char32_t> decode_next(std::string_view text, std::size_t& position) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char lead = byte(position);
  if (lead < 0x80) {
    ++position;
    return lead;
  }
  std::size_t length = 0;
  char32_t value = 0;
  // The second byte's range; it rules out overlong forms, surrogates and values past U+10FFFF.
  unsigned char low = 0x80;
  unsigned char high = 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2, value = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3, value = lead & 0x0F;
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4, value = lead & 0x07;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  }
  if (length == 0 || text.size() - position < length || byte(position + 1) < low || byte(position + 1) > high) {
    ++position;
    return std::nullopt;
  }
  for (std::size_t i = 1; i < length; ++i) {
    const unsigned char continuation = byte(position + i);
    if (continuation < 0x80 || continuation > 0xBF) {
      ++position;
      return std::nullopt;
    }
    value = value << 6 | (continuation & 0x3F);
  }
  position += length;
  return value;
}

// Whether the whole of `text` is well-formed UTF-8.
[[nodiscard]] constexpr bool is_valid(std::string_view text) {
  for (std::size_t position = 0; position < text.size();) {
    if (!decode_next(text, position)) return false;
  }
  return true;
}

// Appends the UTF-8 form of `c`, a code point up to U+10FFFF (surrogates are written as they are).
constexpr void append(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | c >> 6);
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | c >> 12);
    out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | c >> 18);
    out += static_cast<char>(0x80 | (c >> 12 & 0x3F));
    out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

}  // namespace quillora::utf8
