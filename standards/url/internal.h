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

// https://url.spec.whatwg.org/#forbidden-host-code-point
bool is_forbidden_host_code_point(char c);
// https://url.spec.whatwg.org/#forbidden-domain-code-point
bool is_forbidden_domain_code_point(char c);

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
void append_percent_encoded(std::string& output, std::string_view input, EncodeSet set);
void append_percent_encoded(std::string& output, char c, EncodeSet set);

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
