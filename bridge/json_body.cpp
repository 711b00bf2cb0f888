#include "bridge/json_body.h"

#include <array>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <limits>

#include "bridge/json_reader.h"
#include "bridge/text.h"
#include "standards/base/utf8.h"

namespace quillora::bridge {
namespace {

// Bytes that stand for themselves inside a string: printable ASCII other than '"' and '\'.
constexpr std::array<bool, 256> plain_string_bytes = [] {
  std::array<bool, 256> table{};
  for (int c = 0x20; c < 0x80; ++c) table[c] = c != '"' && c != '\\';
  return table;
}();

constexpr bool is_digit(unsigned char c) { return c >= '0' && c <= '9'; }

int hex_value(unsigned char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Checks JSON text (RFC 8259) in one pass without building any value, and notes where the members
// of a top-level object lie. It takes what nlohmann's reader takes, except a few rare forms that
// reader also allows (a byte order mark, text after a NUL byte); those fail here and are left to
// the reader itself, so a text this accepts is always one the reader accepts.
class Checker {
 public:
  Checker(std::string_view text, std::size_t max_depth)
      : begin_(reinterpret_cast<const unsigned char*>(text.data())), p_(begin_), end_(begin_ + text.size()),
        max_depth_(max_depth) {}

  // The whole text: one value with white space around it.
  bool check() {
    if (!check_value()) return false;
    skip_white_space();
    return p_ == end_;
  }

  // One value at the start of the text, after white space; `offset()` is then the end of it.
  bool check_value() {
    skip_white_space();
    is_object_ = p_ < end_ && *p_ == '{';
    for (;;) {
      // A value starts here.
      skip_white_space();
      if (p_ == end_) return false;
      const unsigned char c = *p_;
      if (c == '{' || c == '[') {
        if (depth_ == max_depth_) return false;
        ++p_;
        skip_white_space();
        const bool object = c == '{';
        if (p_ < end_ && *p_ == (object ? '}' : ']')) {
          ++p_;
        } else {
          open(object);
          if (object && !name()) return false;
          continue;
        }
      } else if (!scalar()) {
        return false;
      }
      // A value has ended: close what it ends, or go on to the next element.
      for (;;) {
        if (depth_ == 0) return true;
        if (depth_ == 1 && is_object_) members_.back().value_end = offset();
        skip_white_space();
        if (p_ == end_) return false;
        const bool object = in_object();
        if (*p_ == ',') {
          ++p_;
          if (object) {
            skip_white_space();
            if (!name()) return false;
          }
          break;
        }
        if (*p_ != (object ? '}' : ']')) return false;
        ++p_;
        --depth_;
      }
    }
  }

  [[nodiscard]] bool is_object() const { return is_object_; }
  [[nodiscard]] std::vector<detail::JsonMember>& members() { return members_; }
  [[nodiscard]] std::size_t offset() const { return static_cast<std::size_t>(p_ - begin_); }

 private:
  // Open containers, innermost last, one bit each (set for an object).
  void open(bool object) {
    const auto word = depth_ / 64;
    if (word == kinds_.size()) kinds_.push_back(0);
    const auto bit = std::uint64_t{1} << (depth_ % 64);
    kinds_[word] = object ? kinds_[word] | bit : kinds_[word] & ~bit;
    ++depth_;
  }
  [[nodiscard]] bool in_object() const { return (kinds_[(depth_ - 1) / 64] >> ((depth_ - 1) % 64)) & 1; }

  void skip_white_space() {
    while (p_ < end_ && (*p_ == ' ' || *p_ == '\n' || *p_ == '\r' || *p_ == '\t')) ++p_;
  }

  // A member's name, the colon and the white space after it.
  bool name() {
    if (p_ == end_ || *p_ != '"') return false;
    const auto name_begin = offset() + 1;
    bool escaped = false;
    if (!string(escaped)) return false;
    const auto name_end = offset() - 1;
    skip_white_space();
    if (p_ == end_ || *p_ != ':') return false;
    ++p_;
    skip_white_space();
    if (depth_ == 1 && is_object_) members_.push_back({name_begin, name_end, offset(), offset(), escaped});
    return true;
  }

  bool scalar() {
    switch (*p_) {
      case '"': {
        bool escaped = false;
        return string(escaped);
      }
      case 't': return word("true");
      case 'f': return word("false");
      case 'n': return word("null");
      default: return number();
    }
  }

  bool word(std::string_view text) {
    if (static_cast<std::size_t>(end_ - p_) < text.size() || std::string_view(reinterpret_cast<const char*>(p_), text.size()) != text) {
      return false;
    }
    p_ += text.size();
    return true;
  }

  // -?(0|[1-9][0-9]*)(.[0-9]+)?([eE][+-]?[0-9]+)?, whose value does not overflow a double.
  bool number() {
    const auto* start = p_;
    if (*p_ == '-') ++p_;
    const auto* integer = p_;
    if (p_ < end_ && *p_ == '0') {
      ++p_;
    } else if (p_ < end_ && *p_ >= '1' && *p_ <= '9') {
      while (p_ < end_ && is_digit(*p_)) ++p_;
    } else {
      return false;
    }
    const auto integer_digits = p_ - integer;
    if (p_ < end_ && *p_ == '.') {
      ++p_;
      if (p_ == end_ || !is_digit(*p_)) return false;
      while (p_ < end_ && is_digit(*p_)) ++p_;
    }
    long exponent = 0;
    if (p_ < end_ && (*p_ == 'e' || *p_ == 'E')) {
      ++p_;
      bool negative = false;
      if (p_ < end_ && (*p_ == '+' || *p_ == '-')) negative = *p_++ == '-';
      if (p_ == end_ || !is_digit(*p_)) return false;
      for (; p_ < end_ && is_digit(*p_); ++p_) exponent = std::min(exponent * 10 + (*p_ - '0'), 1'000'000L);
      if (negative) exponent = -exponent;
    }
    // The value is below 10^(integer digits + exponent); only near the top of a double's range
    // does it need reading to tell whether it overflows, which the reader refuses. A value out of
    // range either way fails here and is left to the reader.
    if (integer_digits + exponent <= std::numeric_limits<double>::max_exponent10) return true;
    double value = 0;
    const auto read = std::from_chars(reinterpret_cast<const char*>(start), reinterpret_cast<const char*>(p_), value);
    return read.ec == std::errc() && read.ptr == reinterpret_cast<const char*>(p_);
  }

  // A string from its opening quote to past its closing one. Escapes are checked, UTF-8 must be
  // well formed (RFC 3629), and a \u escape of a UTF-16 surrogate must come as a pair.
  bool string(bool& escaped) {
    ++p_;
    for (;;) {
      skip_plain_string_bytes();
      if (p_ == end_) return false;
      const unsigned char c = *p_;
      if (c == '"') {
        ++p_;
        return true;
      }
      if (c == '\\') {
        escaped = true;
        if (!escape()) return false;
      } else if (c < 0x20 || !utf8_sequence()) {
        return false;
      }
    }
  }

  // Moves past the bytes that stand for themselves, eight at a time while there are eight.
  void skip_plain_string_bytes() {
    constexpr std::uint64_t ones = 0x0101010101010101, high_bits = 0x8080808080808080;
    const auto has_zero_byte = [](std::uint64_t word) { return (word - ones) & ~word & high_bits; };
    while (end_ - p_ >= 8) {
      std::uint64_t word;
      std::memcpy(&word, p_, 8);
      // A high bit for each byte below 0x20, each '"' or '\', and each byte from 0x80 on; the lowest
      // one marks the first byte that is not plain (the borrows only run upwards).
      const std::uint64_t special = ((word - ones * 0x20) & ~word & high_bits) | has_zero_byte(word ^ (ones * '"')) |
                                    has_zero_byte(word ^ (ones * '\\')) | (word & high_bits);
      if (special != 0) {
        p_ += __builtin_ctzll(special) / 8;
        return;
      }
      p_ += 8;
    }
    while (p_ < end_ && plain_string_bytes[*p_]) ++p_;
  }

  bool escape() {
    if (end_ - p_ < 2) return false;
    switch (p_[1]) {
      case '"': case '\\': case '/': case 'b': case 'f': case 'n': case 'r': case 't':
        p_ += 2;
        return true;
      case 'u': break;
      default: return false;
    }
    const int unit = code_unit();
    if (unit < 0 || (unit >= 0xDC00 && unit <= 0xDFFF)) return false;
    if (unit < 0xD800 || unit > 0xDBFF) return true;
    if (end_ - p_ < 2 || p_[0] != '\\' || p_[1] != 'u') return false;
    const int low = code_unit();
    return low >= 0xDC00 && low <= 0xDFFF;
  }

  // "\uXXXX" at p_: its value, or -1.
  int code_unit() {
    if (end_ - p_ < 6) return -1;
    int value = 0;
    for (int i = 2; i < 6; ++i) {
      const int digit = hex_value(p_[i]);
      if (digit < 0) return -1;
      value = value * 16 + digit;
    }
    p_ += 6;
    return value;
  }

  bool utf8_sequence() {
    auto position = offset();
    if (!utf8::decode_next(std::string_view(reinterpret_cast<const char*>(begin_), end_ - begin_), position)) return false;
    p_ = begin_ + position;
    return true;
  }

  const unsigned char* begin_;
  const unsigned char* p_;
  const unsigned char* end_;
  std::size_t max_depth_;
  std::size_t depth_ = 0;
  std::vector<std::uint64_t> kinds_;
  bool is_object_ = false;
  std::vector<detail::JsonMember> members_;
};

}  // namespace

JsonBody::JsonBody(std::string text, std::vector<detail::JsonMember> members, bool is_object)
    : text_(std::move(text)), members_(std::move(members)), is_object_(is_object) {}

JsonBody::JsonBody(const nlohmann::json& value) : text_(to_json_text(value)) {
  Checker checker(text_, std::numeric_limits<std::size_t>::max());
  (void)checker.check();  // the writer's own text
  is_object_ = checker.is_object();
  members_ = std::move(checker.members());
}

Result<JsonBody> JsonBody::read(std::string text, std::size_t enclosing_levels) {
  Checker checker(text, max_json_depth + enclosing_levels);
  if (checker.check()) return JsonBody(std::move(text), std::move(checker.members()), checker.is_object());
  // The reader decides: it gives its error, or takes one of the rare forms the checker leaves to it.
  auto value = read_json(text, enclosing_levels);
  if (!value) return std::unexpected(std::move(value).error());
  return JsonBody(*value);
}

std::optional<JsonBody> JsonBody::read_value(std::string_view text, std::size_t& position) {
  const auto rest = text.substr(position);
  Checker checker(rest, max_json_depth);
  if (!checker.check_value()) return std::nullopt;
  position += checker.offset();
  return JsonBody(std::string(rest.substr(0, checker.offset())), std::move(checker.members()), checker.is_object());
}

bool JsonBody::has_name(const detail::JsonMember& member, std::string_view name) const {
  const auto text = std::string_view(text_).substr(member.name_begin, member.name_end - member.name_begin);
  if (!member.name_escaped) return text == name;
  const auto decoded = read_json(std::string_view(text_).substr(member.name_begin - 1, text.size() + 2));
  return decoded && decoded->get_ref<const std::string&>() == name;
}

std::optional<std::string_view> JsonBody::member_text(std::string_view name) const {
  for (auto m = members_.rbegin(); m != members_.rend(); ++m) {
    if (has_name(*m, name)) return std::string_view(text_).substr(m->value_begin, m->value_end - m->value_begin);
  }
  return std::nullopt;
}

std::optional<nlohmann::json> JsonBody::member(std::string_view name) const {
  const auto text = member_text(name);
  if (!text) return std::nullopt;
  // The text was checked on arrival, so the reader takes it.
  auto value = read_json(*text);
  return value ? std::move(*value) : nlohmann::json();
}

nlohmann::json JsonBody::value() const {
  auto value = read_json(text_);
  return value ? std::move(*value) : nlohmann::json();
}

}  // namespace quillora::bridge
