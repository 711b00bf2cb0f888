// https://url.spec.whatwg.org/#percent-encoded-bytes
#include "standards/url/internal.h"
#include "standards/url/url.h"

namespace url {

bool in_encode_set(char32_t c, EncodeSet set) { return c >= 0x80 || detail::byte_in_set(static_cast<unsigned char>(c), set); }

std::string utf8_percent_encode(std::string_view input, EncodeSet set, SpaceAsPlus space_as_plus) {
  std::string output;
  output.reserve(input.size());
  std::string repaired;
  if (!detail::is_valid_utf8(input)) {
    repaired = detail::replace_invalid_utf8(input);
    input = repaired;
  }
  for (const char c : input) {
    if (space_as_plus == SpaceAsPlus::yes && c == ' ') {
      output += '+';
    } else {
      detail::append_percent_encoded(output, c, set);
    }
  }
  return output;
}

std::string percent_decode(std::string_view input) {
  std::string output;
  output.reserve(input.size());
  // https://url.spec.whatwg.org/#percent-decode
  for (std::size_t i = 0; i < input.size(); ++i) {
    const char c = input[i];
    if (c == '%' && i + 2 < input.size() && detail::is_ascii_hex_digit(input[i + 1]) &&
        detail::is_ascii_hex_digit(input[i + 2])) {
      output += static_cast<char>(detail::hex_value(input[i + 1]) * 16 + detail::hex_value(input[i + 2]));
      i += 2;
    } else {
      output += c;
    }
  }
  return output;
}

namespace detail {

void append_percent_encoded(std::string& output, std::string_view input, EncodeSet set) {
  for (const char c : input) append_percent_encoded(output, c, set);
}

namespace {

// The UTF-8 sequence at the start of `s`, as https://encoding.spec.whatwg.org/#utf-8-decoder reads
// it: its length, and whether it is a valid code point or the maximal invalid subpart that the
// decoder turns into one U+FFFD.
struct Sequence {
  std::size_t length;
  bool valid;
};

Sequence first_sequence(std::string_view s) {
  const auto b0 = static_cast<unsigned char>(s[0]);
  if (b0 < 0x80) return {1, true};
  std::size_t needed = 0;
  unsigned char lower = 0x80, upper = 0xBF;
  if (b0 >= 0xC2 && b0 <= 0xDF) {
    needed = 1;
  } else if (b0 >= 0xE0 && b0 <= 0xEF) {
    needed = 2;
    if (b0 == 0xE0) lower = 0xA0;
    if (b0 == 0xED) upper = 0x9F;
  } else if (b0 >= 0xF0 && b0 <= 0xF4) {
    needed = 3;
    if (b0 == 0xF0) lower = 0x90;
    if (b0 == 0xF4) upper = 0x8F;
  } else {
    return {1, false};
  }
  // Only the first continuation byte has narrowed bounds; a byte out of bounds ends the subpart
  // (and is read again as the start of the next sequence).
  std::size_t consumed = 1;
  for (; needed > 0; --needed, ++consumed) {
    if (consumed >= s.size()) return {consumed, false};
    const auto b = static_cast<unsigned char>(s[consumed]);
    if (b < lower || b > upper) return {consumed, false};
    lower = 0x80;
    upper = 0xBF;
  }
  return {consumed, true};
}

}  // namespace

bool is_valid_utf8(std::string_view input) {
  std::size_t i = 0;
  // ASCII runs are the common case.
  while (i < input.size()) {
    if (static_cast<unsigned char>(input[i]) < 0x80) {
      ++i;
      continue;
    }
    const Sequence sequence = first_sequence(input.substr(i));
    if (!sequence.valid) return false;
    i += sequence.length;
  }
  return true;
}

std::string replace_invalid_utf8(std::string_view input) {
  std::string output;
  output.reserve(input.size() + 8);
  std::size_t i = 0;
  while (i < input.size()) {
    const Sequence sequence = first_sequence(input.substr(i));
    if (sequence.valid) {
      output.append(input.substr(i, sequence.length));
    } else {
      output += "\xEF\xBF\xBD";
    }
    i += sequence.length;
  }
  return output;
}

}  // namespace detail
}  // namespace url
