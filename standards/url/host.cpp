// https://url.spec.whatwg.org/#hosts-(domains-and-ip-addresses)
#include <algorithm>
#include <optional>

#include "standards/url/internal.h"

namespace url {
namespace detail {
namespace {

// Larger than any value an IPv4 address part may take, so that long inputs cannot overflow.
constexpr std::uint64_t ipv4_number_too_large = std::uint64_t{1} << 40;

// https://url.spec.whatwg.org/#ipv4-number-parser
std::optional<std::uint64_t> parse_ipv4_number(std::string_view input) {
  // 1. If input is the empty string, then return failure.
  if (input.empty()) return std::nullopt;
  // 2-3. The radix, from a "0x"/"0X" or "0" prefix.
  unsigned radix = 10;
  if (input.size() >= 2 && input[0] == '0' && (input[1] == 'x' || input[1] == 'X')) {
    input.remove_prefix(2);
    radix = 16;
  } else if (input.size() >= 2 && input[0] == '0') {
    input.remove_prefix(1);
    radix = 8;
  }
  // 4. If input is the empty string, then return (0, true).
  if (input.empty()) return 0;
  // 5-6. Every code point must be a digit of the radix.
  std::uint64_t value = 0;
  for (const char c : input) {
    unsigned digit;
    if (radix == 16 && is_ascii_hex_digit(c)) {
      digit = static_cast<unsigned>(hex_value(c));
    } else if (radix == 10 && is_ascii_digit(c)) {
      digit = static_cast<unsigned>(c - '0');
    } else if (radix == 8 && c >= '0' && c <= '7') {
      digit = static_cast<unsigned>(c - '0');
    } else {
      return std::nullopt;
    }
    value = std::min(value * radix + digit, ipv4_number_too_large);
  }
  return value;
}

// https://infra.spec.whatwg.org/#split-on-a-code-point for ".", strictly (empty items kept).
std::vector<std::string_view> split_on_dots(std::string_view input) {
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  for (;;) {
    const std::size_t dot = input.find('.', start);
    if (dot == std::string_view::npos) {
      parts.push_back(input.substr(start));
      return parts;
    }
    parts.push_back(input.substr(start, dot - start));
    start = dot + 1;
  }
}

}  // namespace

quillora::Result<std::uint32_t> parse_ipv4(std::string_view input) {
  // 1. Let parts be the result of strictly splitting input on U+002E (.).
  auto parts = split_on_dots(input);
  // 2. If the last item in parts is the empty string: if parts's size is greater than 1, remove it.
  if (parts.back().empty() && parts.size() > 1) parts.pop_back();
  // 3. If parts's size is greater than 4, return failure.
  if (parts.size() > 4) return quillora::fail("IPv4 address \"{}\" has more than four parts", excerpt(input));
  // 4-5. Parse each part as a number.
  std::array<std::uint64_t, 4> numbers{};
  for (std::size_t i = 0; i < parts.size(); ++i) {
    const auto number = parse_ipv4_number(parts[i]);
    if (!number) return quillora::fail("IPv4 address \"{}\" has a part that is not a number", excerpt(input));
    numbers[i] = *number;
  }
  // 7. If any but the last item in numbers is greater than 255, return failure.
  const std::size_t last = parts.size() - 1;
  for (std::size_t i = 0; i < last; ++i) {
    if (numbers[i] > 255) return quillora::fail("IPv4 address \"{}\" has a part above 255", excerpt(input));
  }
  // 8. If the last item in numbers is greater than or equal to 256^(5 − numbers's size), return failure.
  if (numbers[last] >= (std::uint64_t{1} << (8 * (5 - parts.size())))) {
    return quillora::fail("IPv4 address \"{}\" is out of range", excerpt(input));
  }
  // 9-12. The last number fills the remaining bytes.
  std::uint64_t ipv4 = numbers[last];
  for (std::size_t i = 0; i < last; ++i) ipv4 += numbers[i] << (8 * (3 - i));
  return static_cast<std::uint32_t>(ipv4);
}

bool ends_in_a_number(std::string_view input) {
  // 1-2. The last item of input strictly split on U+002E (.), or the one before it when the last
  // is empty; an input that is empty has no number.
  if (input.empty()) return false;
  if (input.back() == '.') input.remove_suffix(1);
  const std::size_t dot = input.rfind('.');
  const std::string_view last = dot == std::string_view::npos ? input : input.substr(dot + 1);
  if (!last.empty() && std::all_of(last.begin(), last.end(), is_ascii_digit)) return true;
  // 5. ...or if it parses as an IPv4 number (such as "0x1F").
  return parse_ipv4_number(last).has_value();
}

quillora::Result<IPv6Address> parse_ipv6(std::string_view input) {
  // 1-4.
  IPv6Address address{};
  std::size_t piece_index = 0;
  std::optional<std::size_t> compress;
  std::size_t pointer = 0;
  const auto at = [&](std::size_t i) { return i < input.size() ? input[i] : '\0'; };
  const auto eof = [&] { return pointer >= input.size(); };
  const auto invalid = [&](std::string_view why) { return quillora::fail("invalid IPv6 address \"{}\": {}", excerpt(input), why); };
  // 5. A leading "::".
  if (at(pointer) == ':') {
    if (at(pointer + 1) != ':') return invalid("it starts with a single \":\"");
    pointer += 2;
    compress = ++piece_index;
  }
  // 6. The pieces.
  while (!eof()) {
    if (piece_index == 8) return invalid("it has more than eight pieces");
    if (input[pointer] == ':') {
      if (compress) return invalid("it has more than one \"::\"");
      ++pointer;
      compress = ++piece_index;
      continue;
    }
    unsigned value = 0;
    std::size_t length = 0;
    while (length < 4 && !eof() && is_ascii_hex_digit(input[pointer])) {
      value = value * 0x10 + static_cast<unsigned>(hex_value(input[pointer]));
      ++pointer;
      ++length;
    }
    if (!eof() && input[pointer] == '.') {
      // An IPv4 address in the last two pieces.
      if (length == 0) return invalid("an IPv4 part starts with \".\"");
      pointer -= length;
      if (piece_index > 6) return invalid("an IPv4 part comes too late");
      unsigned numbers_seen = 0;
      while (!eof()) {
        std::optional<unsigned> ipv4_piece;
        if (numbers_seen > 0) {
          if (input[pointer] == '.' && numbers_seen < 4) {
            ++pointer;
          } else {
            return invalid("its IPv4 part is malformed");
          }
        }
        if (eof() || !is_ascii_digit(input[pointer])) return invalid("its IPv4 part is malformed");
        while (!eof() && is_ascii_digit(input[pointer])) {
          const unsigned number = static_cast<unsigned>(input[pointer] - '0');
          if (!ipv4_piece) {
            ipv4_piece = number;
          } else if (*ipv4_piece == 0) {
            return invalid("its IPv4 part has a leading zero");
          } else {
            ipv4_piece = *ipv4_piece * 10 + number;
          }
          if (*ipv4_piece > 255) return invalid("its IPv4 part has a number above 255");
          ++pointer;
        }
        address[piece_index] = static_cast<std::uint16_t>(address[piece_index] * 0x100 + *ipv4_piece);
        ++numbers_seen;
        if (numbers_seen == 2 || numbers_seen == 4) ++piece_index;
      }
      if (numbers_seen != 4) return invalid("its IPv4 part has fewer than four numbers");
      break;
    }
    if (!eof() && input[pointer] == ':') {
      ++pointer;
      if (eof()) return invalid("it ends with a single \":\"");
    } else if (!eof()) {
      return invalid("it holds a code point that is not a hexadecimal digit");
    }
    address[piece_index] = static_cast<std::uint16_t>(value);
    ++piece_index;
  }
  // 7. Move the pieces after "::" to the end.
  if (compress) {
    std::size_t swaps = piece_index - *compress;
    piece_index = 7;
    while (piece_index != 0 && swaps > 0) {
      std::swap(address[piece_index], address[*compress + swaps - 1]);
      --piece_index;
      --swaps;
    }
  } else if (piece_index != 8) {
    // 8.
    return invalid("it has fewer than eight pieces");
  }
  return address;
}

std::string serialize_ipv4(std::uint32_t address) {
  return fmt::format("{}.{}.{}.{}", address >> 24, (address >> 16) & 0xFF, (address >> 8) & 0xFF, address & 0xFF);
}

std::string serialize_ipv6(const IPv6Address& address) {
  // 2. compress: the first of the longest runs of two or more zero pieces.
  std::optional<std::size_t> compress;
  std::size_t longest = 1;
  for (std::size_t i = 0; i < 8;) {
    std::size_t end = i;
    while (end < 8 && address[end] == 0) ++end;
    if (end - i > longest) {
      longest = end - i;
      compress = i;
    }
    i = end == i ? i + 1 : end;
  }
  // 3-4.
  std::string output;
  bool ignore0 = false;
  for (std::size_t i = 0; i < 8; ++i) {
    if (ignore0 && address[i] == 0) continue;
    ignore0 = false;
    if (compress == i) {
      output += i == 0 ? "::" : ":";
      ignore0 = true;
      continue;
    }
    fmt::format_to(std::back_inserter(output), "{:x}", address[i]);
    if (i != 7) output += ':';
  }
  return output;
}

}  // namespace detail

namespace {

// https://url.spec.whatwg.org/#concept-opaque-host-parser
quillora::Result<Host> parse_opaque_host(std::string_view input) {
  // 1. If input contains a forbidden host code point, return failure.
  for (const char c : input) {
    if (detail::is_forbidden_host_code_point(c)) {
      return quillora::fail("host \"{}\" holds the forbidden code point U+{:04X}", detail::excerpt(input), static_cast<unsigned char>(c));
    }
  }
  // 4. Return the result of running UTF-8 percent-encode on input using the C0 control percent-encode set.
  Host host{input.empty() ? Host::Kind::empty : Host::Kind::opaque, {}};
  detail::append_percent_encoded(host.serialization, input, EncodeSet::c0_control);
  return host;
}

}  // namespace

quillora::Result<Host> parse_host(std::string_view input, IsOpaque is_opaque) {
  // 1. An IPv6 address in brackets.
  if (!input.empty() && input.front() == '[') {
    if (input.back() != ']' || input.size() < 2) return quillora::fail("IPv6 address \"{}\" lacks its closing \"]\"", detail::excerpt(input));
    auto address = detail::parse_ipv6(input.substr(1, input.size() - 2));
    if (!address) return std::unexpected(address.error());
    return Host{Host::Kind::ipv6, fmt::format("[{}]", detail::serialize_ipv6(*address))};
  }
  // 2. If isOpaque is true, then return the result of opaque-host parsing input.
  if (is_opaque == IsOpaque::yes) return parse_opaque_host(input);
  // 3. Assert: input is not the empty string.
  if (input.empty()) return quillora::fail("host is empty");
  // 4. Let domain be the result of running UTF-8 decode without BOM on the percent-decoding of input.
  std::string decoded;
  std::string_view domain = input;
  if (input.find('%') != std::string_view::npos) {
    decoded = percent_decode(input);
    if (!detail::is_valid_utf8(decoded)) decoded = detail::replace_invalid_utf8(decoded);
    domain = decoded;
  }
  // 5-6. Let asciiDomain be the result of running domain to ASCII with domain and false.
  auto ascii_domain = domain_to_ascii(domain, BeStrict::no);
  if (!ascii_domain) return std::unexpected(ascii_domain.error());
  for (const char c : *ascii_domain) {
    if (detail::is_forbidden_domain_code_point(c)) {
      return quillora::fail("domain \"{}\" holds the forbidden code point U+{:04X}", detail::excerpt(*ascii_domain),
                            static_cast<unsigned char>(c));
    }
  }
  // 7. If asciiDomain ends in a number, then return the result of IPv4 parsing asciiDomain.
  if (detail::ends_in_a_number(*ascii_domain)) {
    const auto address = detail::parse_ipv4(*ascii_domain);
    if (!address) return std::unexpected(address.error());
    return Host{Host::Kind::ipv4, detail::serialize_ipv4(*address)};
  }
  // 8. Return asciiDomain.
  return Host{Host::Kind::domain, std::move(*ascii_domain)};
}

}  // namespace url
