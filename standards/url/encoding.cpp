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

// The length of the valid UTF-8 sequence at the start of `s`, or 0 when it does not start with one.
std::size_t valid_sequence_length(std::string_view s) {
  const auto b0 = static_cast<unsigned char>(s[0]);
  if (b0 < 0x80) return 1;
  std::size_t length = 0;
  unsigned char lower = 0x80, upper = 0xBF;
  if (b0 >= 0xC2 && b0 <= 0xDF) {
    length = 2;
  } else if (b0 >= 0xE0 && b0 <= 0xEF) {
    length = 3;
    if (b0 == 0xE0) lower = 0xA0;
    if (b0 == 0xED) upper = 0x9F;
  } else if (b0 >= 0xF0 && b0 <= 0xF4) {
    length = 4;
    if (b0 == 0xF0) lower = 0x90;
    if (b0 == 0xF4) upper = 0x8F;
  } else {
    return 0;
  }
  // Only the first continuation byte has narrowed bounds; a failing byte ends the invalid subpart.
  for (std::size_t i = 1; i < length; ++i) {
    if (i >= s.size()) return 0;
    const auto b = static_cast<unsigned char>(s[i]);
    if (b < lower || b > upper) return 0;
    lower = 0x80;
    upper = 0xBF;
  }
  return length;
}

// The number of bytes a UTF-8 decoder consumes for one U+FFFD at the start of `s`, which does not
// start with a valid sequence: the lead byte and the continuation bytes that were still acceptable.
std::size_t invalid_subpart_length(std::string_view s) {
  const auto b0 = static_cast<unsigned char>(s[0]);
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
    return 1;
  }
  std::size_t consumed = 1;
  while (needed > 0 && consumed < s.size()) {
    const auto b = static_cast<unsigned char>(s[consumed]);
    if (b < lower || b > upper) break;
    lower = 0x80;
    upper = 0xBF;
    ++consumed;
    --needed;
  }
  return consumed;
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
    const std::size_t length = valid_sequence_length(input.substr(i));
    if (length == 0) return false;
    i += length;
  }
  return true;
}

std::string replace_invalid_utf8(std::string_view input) {
  std::string output;
  output.reserve(input.size() + 8);
  std::size_t i = 0;
  while (i < input.size()) {
    const std::string_view rest = input.substr(i);
    if (const std::size_t length = valid_sequence_length(rest); length > 0) {
      output.append(rest.substr(0, length));
      i += length;
    } else {
      output += "\xEF\xBF\xBD";
      i += invalid_subpart_length(rest);
    }
  }
  return output;
}

}  // namespace detail
}  // namespace url
