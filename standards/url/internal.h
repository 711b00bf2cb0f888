// Shared pieces of the URL implementation: code point classes, the IPv4 and IPv6 parsers and
// serializers, and the byte-level percent-encoding used by the parser's states.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "standards/base/result.h"
#include "standards/url/url.h"

namespace url::detail {

// https://infra.spec.whatwg.org/#ascii-code-point classes, on bytes of UTF-8 text.
constexpr bool is_ascii_alpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
constexpr bool is_ascii_digit(char c) { return c >= '0' && c <= '9'; }
constexpr bool is_ascii_alphanumeric(char c) { return is_ascii_alpha(c) || is_ascii_digit(c); }
constexpr bool is_ascii_hex_digit(char c) {
  return is_ascii_digit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}
constexpr char ascii_lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + ('a' - 'A')) : c; }
constexpr int hex_value(char c) {
  return is_ascii_digit(c) ? c - '0' : (c >= 'a' && c <= 'f') ? c - 'a' + 10 : c - 'A' + 10;
}
// A C0 control or space: what the parser trims from both ends of its input.
constexpr bool is_c0_control_or_space(char c) { return static_cast<unsigned char>(c) <= 0x20; }
constexpr bool is_ascii_tab_or_newline(char c) { return c == '\t' || c == '\n' || c == '\r'; }

// `text` as an error message quotes it: at most 64 bytes, cut at a code point boundary and marked
// with "..." when cut, so that a long input does not make a long message.
inline std::string excerpt(std::string_view text) {
  constexpr std::size_t limit = 64;
  if (text.size() <= limit) return std::string(text);
  std::size_t end = limit;
  while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
  return std::string(text.substr(0, end)) + "...";
}

// https://url.spec.whatwg.org/#forbidden-host-code-point
constexpr bool is_forbidden_host_code_point(char c) {
  switch (c) {
    case '\0': case '\t': case '\n': case '\r': case ' ': case '#': case '/': case ':': case '<':
    case '>': case '?': case '@': case '[': case '\\': case ']': case '^': case '|':
      return true;
    default:
      return false;
  }
}
// https://url.spec.whatwg.org/#forbidden-domain-code-point
constexpr bool is_forbidden_domain_code_point(char c) {
  const auto byte = static_cast<unsigned char>(c);
  return is_forbidden_host_code_point(c) || byte <= 0x1F || c == '%' || byte == 0x7F;
}

// https://url.spec.whatwg.org/#windows-drive-letter and #normalized-windows-drive-letter
constexpr bool is_windows_drive_letter(std::string_view s) {
  return s.size() == 2 && is_ascii_alpha(s[0]) && (s[1] == ':' || s[1] == '|');
}
constexpr bool is_normalized_windows_drive_letter(std::string_view s) {
  return s.size() == 2 && is_ascii_alpha(s[0]) && s[1] == ':';
}
// https://url.spec.whatwg.org/#start-with-a-windows-drive-letter
constexpr bool starts_with_windows_drive_letter(std::string_view s) {
  return s.size() >= 2 && is_windows_drive_letter(s.substr(0, 2)) &&
         (s.size() == 2 || s[2] == '/' || s[2] == '\\' || s[2] == '?' || s[2] == '#');
}

// Appends the percent-encoding of each byte of `input` that is in `set` (every byte of a non-ASCII
// code point is), and the other bytes as they are. On UTF-8 text this is UTF-8 percent-encoding.
constexpr std::uint8_t bit(EncodeSet set) { return static_cast<std::uint8_t>(1u << static_cast<unsigned>(set)); }

// For each ASCII code point, the sets it belongs to (one bit per EncodeSet). Every code point above
// U+007E is in every set.
constexpr std::array<std::uint8_t, 128> ascii_sets = [] {
  std::array<std::uint8_t, 128> table{};
  auto add = [&table](std::string_view chars, std::uint8_t bits) {
    for (const char c : chars) table[static_cast<unsigned char>(c)] |= bits;
  };
  const std::uint8_t all = 0xFF;
  // https://url.spec.whatwg.org/#c0-control-percent-encode-set: C0 controls and U+007F onwards.
  for (unsigned c = 0; c <= 0x1F; ++c) table[c] = all;
  table[0x7F] = all;
  // https://url.spec.whatwg.org/#fragment-percent-encode-set
  add(" \"<>`", bit(EncodeSet::fragment));
  // The query set, and the sets that build on it: special-query; path, userinfo, component and
  // application/x-www-form-urlencoded, each the one before it and a few more.
  const std::uint8_t from_query = bit(EncodeSet::query) | bit(EncodeSet::special_query) | bit(EncodeSet::path) |
                                  bit(EncodeSet::userinfo) | bit(EncodeSet::component) |
                                  bit(EncodeSet::application_x_www_form_urlencoded);
  const std::uint8_t from_path = bit(EncodeSet::path) | bit(EncodeSet::userinfo) | bit(EncodeSet::component) |
                                 bit(EncodeSet::application_x_www_form_urlencoded);
  const std::uint8_t from_userinfo =
      bit(EncodeSet::userinfo) | bit(EncodeSet::component) | bit(EncodeSet::application_x_www_form_urlencoded);
  const std::uint8_t from_component = bit(EncodeSet::component) | bit(EncodeSet::application_x_www_form_urlencoded);
  // https://url.spec.whatwg.org/#query-percent-encode-set
  add(" \"#<>", from_query);
  // https://url.spec.whatwg.org/#special-query-percent-encode-set
  add("'", bit(EncodeSet::special_query));
  // https://url.spec.whatwg.org/#path-percent-encode-set
  add("?^`{}", from_path);
  // https://url.spec.whatwg.org/#userinfo-percent-encode-set
  add("/:;=@[\\]|", from_userinfo);
  // https://url.spec.whatwg.org/#component-percent-encode-set
  add("$%&+,", from_component);
  // https://url.spec.whatwg.org/#application-x-www-form-urlencoded-percent-encode-set
  add("!'()~", bit(EncodeSet::application_x_www_form_urlencoded));
  return table;
}();

constexpr std::string_view upper_hex = "0123456789ABCDEF";

constexpr bool byte_in_set(unsigned char byte, EncodeSet set) {
  return byte >= 0x80 || (ascii_sets[byte] & bit(set)) != 0;
}

inline void append_percent_encoded(std::string& output, char c, EncodeSet set) {
  const auto byte = static_cast<unsigned char>(c);
  if (byte_in_set(byte, set)) {
    const char encoded[3] = {'%', upper_hex[byte >> 4], upper_hex[byte & 0xF]};
    output.append(encoded, 3);
  } else {
    output += c;
  }
}
void append_percent_encoded(std::string& output, std::string_view input, EncodeSet set);

// `input` if it is valid UTF-8; otherwise its UTF-8 decoding with U+FFFD for every maximal invalid
// subsequence (https://encoding.spec.whatwg.org/#utf-8-decoder), encoded back to UTF-8.
bool is_valid_utf8(std::string_view input);
std::string replace_invalid_utf8(std::string_view input);

// https://url.spec.whatwg.org/#concept-ipv4-parser
quillora::Result<std::uint32_t> parse_ipv4(std::string_view input);
// https://url.spec.whatwg.org/#ends-in-a-number-checker
bool ends_in_a_number(std::string_view input);
// https://url.spec.whatwg.org/#concept-ipv6-parser
using IPv6Address = std::array<std::uint16_t, 8>;
quillora::Result<IPv6Address> parse_ipv6(std::string_view input);
// https://url.spec.whatwg.org/#concept-ipv4-serializer and #concept-ipv6-serializer (without brackets)
std::string serialize_ipv4(std::uint32_t address);
std::string serialize_ipv6(const IPv6Address& address);

}  // namespace url::detail
