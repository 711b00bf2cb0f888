/*
 * Adapts the shared UTF-8 decoder to the pattern code: decoding that substitutes U+FFFD, a
 * validity check with a fast path for ASCII, and repair of malformed text.
 */
#include "standards/url_pattern/unicode.h"

#include "standards/base/utf8.h"

#include <cstdint>
#include <cstring>

namespace url_pattern::detail {

char32_t decode_utf8_sequence(std::string_view text, std::size_t& index) {
  return quillora::utf8::decode_next(text, index).value_or(replacement_character);
}

void append_utf8(std::string& out, char32_t c) { quillora::utf8::append(out, c); }

bool is_valid_utf8(std::string_view text) {
  // ASCII, eight bytes at a time, up to the first byte that is not.
  std::size_t ascii = 0;
  for (std::uint64_t word; ascii + 8 <= text.size(); ascii += 8) {
    std::memcpy(&word, text.data() + ascii, 8);
    // A set high bit marks a non-ASCII byte; the loop below resumes at this word's start.
    if (word & 0x8080808080808080u) break;
  }
  for (std::size_t i = ascii; i < text.size();) {
    if (static_cast<unsigned char>(text[i]) < 0x80) {
      ++i;
      continue;
    }
    if (!quillora::utf8::decode_next(text, i)) return false;
  }
  return true;
}

std::string to_scalar_value_string(std::string_view text) {
  if (is_valid_utf8(text)) return std::string(text);
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    const std::size_t start = i;
    // A failed decode still moves i by one byte, so the loop ends and each bad byte yields one
    // U+FFFD.
    if (quillora::utf8::decode_next(text, i)) out.append(text.substr(start, i - start));
    else append_utf8(out, replacement_character);
  }
  return out;
}

}  // namespace url_pattern::detail
