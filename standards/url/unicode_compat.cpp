// https://www.unicode.org/reports/tr46/#IDNA_Mapping_Table: the entries that changed after
// Unicode 15.0 (see unicode_compat.h).
#include "standards/url/unicode_compat.h"

#include "standards/base/utf8.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>

namespace url::detail {
namespace {

// A run of code points mapped to the run starting at `to` (`to` 0: ignored, mapped to nothing).
struct Mapping {
  char32_t first;
  char32_t last;
  char32_t to;
};

constexpr std::array<Mapping, 20> mappings{{
    {0x04C0, 0x04C0, 0x04CF},    // CYRILLIC LETTER PALOCHKA, to its small form (16.0)
    {0x10A0, 0x10C5, 0x2D00},    // Georgian capital letters, to Nuskhuri lowercase (16.0)
    {0x10C7, 0x10C7, 0x2D27},
    {0x10CD, 0x10CD, 0x2D2D},
    {0x115F, 0x1160, 0},         // Hangul fillers, ignored (16.0)
    {0x17B4, 0x17B5, 0},         // Khmer inherent vowels, ignored (16.0)
    {0x180E, 0x180E, 0},         // MONGOLIAN VOWEL SEPARATOR, ignored (16.0)
    {0x1E9E, 0x1E9E, 0x00DF},    // LATIN CAPITAL LETTER SHARP S, to U+00DF (15.1)
    {0x206A, 0x206F, 0},         // deprecated format characters, ignored (16.0)
    {0x2132, 0x2132, 0x214E},    // TURNED CAPITAL F, to its small form (16.0)
    {0x2183, 0x2183, 0x2184},    // ROMAN NUMERAL REVERSED ONE HUNDRED, to its small form (16.0)
    {0x3164, 0x3164, 0},         // HANGUL FILLER, ignored (16.0)
    {0xF951, 0xF951, 0x964B},    // CJK compatibility ideographs with corrected mappings (16.0)
    {0xFFA0, 0xFFA0, 0},         // HALFWIDTH HANGUL FILLER, ignored (16.0)
    {0x1D173, 0x1D17A, 0},       // musical symbol format characters, ignored (16.0)
    {0x2F868, 0x2F868, 0x36FC},
    {0x2F874, 0x2F874, 0x5F53},
    {0x2F91F, 0x2F91F, 0x243AB},
    {0x2F95F, 0x2F95F, 0x7AEE},
    {0x2F9BF, 0x2F9BF, 0x45D7},
}};

const Mapping* find_mapping(char32_t c) {
  static_assert(std::is_sorted(mappings.begin(), mappings.end(),
                               [](const Mapping& a, const Mapping& b) { return a.first < b.first; }));
  const auto it = std::upper_bound(mappings.begin(), mappings.end(), c,
                                   [](char32_t value, const Mapping& m) { return value < m.first; });
  if (it == mappings.begin()) return nullptr;
  const Mapping& candidate = *(it - 1);
  return c <= candidate.last ? &candidate : nullptr;
}

void append_utf8(std::string& output, char32_t c) { quillora::utf8::append(output, c); }

// Decodes the code point at `i` of valid UTF-8 text and moves `i` past it.
char32_t next_code_point(std::string_view text, std::size_t& i) {
  const auto byte = [&](std::size_t at) { return static_cast<char32_t>(static_cast<unsigned char>(text[at])); };
  const char32_t b0 = byte(i);
  if (b0 < 0x80) return ++i, b0;
  if (b0 < 0xE0) return i += 2, ((b0 & 0x1F) << 6) | (byte(i - 1) & 0x3F);
  if (b0 < 0xF0) return i += 3, ((b0 & 0x0F) << 12) | ((byte(i - 2) & 0x3F) << 6) | (byte(i - 1) & 0x3F);
  i += 4;
  return ((b0 & 0x07) << 18) | ((byte(i - 3) & 0x3F) << 12) | ((byte(i - 2) & 0x3F) << 6) | (byte(i - 1) & 0x3F);
}

// CJK Unified Ideographs Extensions I (15.1) and J (17.0): valid in labels, unknown to ICU 72.
constexpr bool is_newer_ideograph(char32_t c) { return (c >= 0x2EBF0 && c <= 0x2EE5F) || (c >= 0x323B0 && c <= 0x3347F); }

// The ideograph that stands in for a newer one while ICU checks the domain: it has the same
// properties that UTS #46 looks at (valid, Bidi_Class L, canonical combining class 0, no
// decomposition, Joining_Type U), and is rare enough not to be in the domain already.
constexpr char32_t stand_in = 0x2A6DF;

// https://www.rfc-editor.org/rfc/rfc3492#section-6.3, on one label's code points.
std::optional<std::string> punycode_encode(const std::u32string& input) {
  constexpr std::uint64_t base = 36, tmin = 1, tmax = 26, skew = 38, damp = 700;
  const auto adapt = [](std::uint64_t delta, std::uint64_t points, bool first) {
    delta = first ? delta / damp : delta / 2;
    delta += delta / points;
    std::uint64_t k = 0;
    while (delta > ((base - tmin) * tmax) / 2) {
      delta /= base - tmin;
      k += base;
    }
    return k + (base - tmin + 1) * delta / (delta + skew);
  };
  const auto digit = [](std::uint64_t d) { return static_cast<char>(d < 26 ? 'a' + d : '0' + (d - 26)); };
  std::string output;
  for (const char32_t c : input) {
    if (c < 0x80) output += static_cast<char>(c);
  }
  const std::uint64_t basic = output.size();
  if (basic > 0) output += '-';
  std::uint64_t n = 0x80, delta = 0, bias = 72, handled = basic;
  while (handled < input.size()) {
    std::uint64_t m = UINT32_MAX;
    for (const char32_t c : input) {
      if (c >= n && c < m) m = c;
    }
    delta += (m - n) * (handled + 1);
    n = m;
    for (const char32_t c : input) {
      if (c < n) ++delta;
      if (c != n) continue;
      std::uint64_t q = delta;
      for (std::uint64_t k = base;; k += base) {
        const std::uint64_t t = k <= bias ? tmin : k >= bias + tmax ? tmax : k - bias;
        if (q < t) break;
        output += digit(t + (q - t) % (base - t));
        q = (q - t) / (base - t);
      }
      output += digit(q);
      bias = adapt(delta, handled + 1, handled == basic);
      delta = 0;
      ++handled;
    }
    ++delta;
    ++n;
    if (delta > UINT32_MAX || n > 0x110000) return std::nullopt;
  }
  return output;
}

std::u32string decode_all(std::string_view text) {
  std::u32string output;
  for (std::size_t i = 0; i < text.size();) output += next_code_point(text, i);
  return output;
}

}  // namespace

HiddenIdeographs hide_newer_ideographs(std::string_view domain) {
  HiddenIdeographs result;
  const std::u32string code_points = decode_all(domain);
  if (std::none_of(code_points.begin(), code_points.end(), is_newer_ideograph) ||
      code_points.find(stand_in) != std::u32string::npos) {
    return result;
  }
  for (const char32_t c : code_points) {
    if (is_newer_ideograph(c)) {
      result.hidden.push_back(c);
      append_utf8(result.text, stand_in);
    } else {
      append_utf8(result.text, c);
    }
  }
  return result;
}

std::optional<std::string> restore_newer_ideographs(std::string_view ascii, std::string_view unicode,
                                                    const std::vector<char32_t>& hidden) {
  std::string output;
  std::size_t next_hidden = 0;
  std::size_t a = 0, u = 0;
  while (a <= ascii.size() && u <= unicode.size()) {
    const std::size_t a_end = std::min(ascii.find('.', a), ascii.size());
    const std::size_t u_end = std::min(unicode.find('.', u), unicode.size());
    std::u32string label = decode_all(unicode.substr(u, u_end - u));
    bool has_stand_in = false;
    for (char32_t& c : label) {
      if (c != stand_in) continue;
      if (next_hidden == hidden.size()) return std::nullopt;
      c = hidden[next_hidden++];
      has_stand_in = true;
    }
    if (has_stand_in) {
      const auto encoded = punycode_encode(label);
      if (!encoded) return std::nullopt;
      output += "xn--" + *encoded;
    } else {
      output += ascii.substr(a, a_end - a);
    }
    if (a_end == ascii.size() || u_end == unicode.size()) {
      if (a_end != ascii.size() || u_end != unicode.size()) return std::nullopt;
      break;
    }
    output += '.';
    a = a_end + 1;
    u = u_end + 1;
  }
  if (next_hidden != hidden.size()) return std::nullopt;
  return output;
}

std::string apply_newer_idna_mappings(std::string_view domain) {
  std::string output;
  output.reserve(domain.size());
  for (std::size_t i = 0; i < domain.size();) {
    const std::size_t start = i;
    const char32_t c = next_code_point(domain, i);
    const Mapping* mapping = c >= 0x80 ? find_mapping(c) : nullptr;
    if (mapping == nullptr) {
      output.append(domain.substr(start, i - start));
    } else if (mapping->to != 0) {
      append_utf8(output, mapping->to + (c - mapping->first));
    }
  }
  return output;
}

}  // namespace url::detail
