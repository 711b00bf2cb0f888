// https://semver.org/spec/v2.0.0.html
#include "standards/semver/semver.h"

#include <algorithm>
#include <limits>
#include <utility>

#include <fmt/format.h>

namespace semver {
namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_identifier_character(char c) {
  return is_digit(c) || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '-';
}
bool is_numeric(std::string_view identifier) { return std::ranges::all_of(identifier, is_digit); }

// Pre-release identifiers of digits only may not begin with "0"; build identifiers may.
enum class RefuseNumericLeadingZero { no, yes };

// Reads the text at `position` one character at a time; every error names where it stopped.
class Parser {
 public:
  explicit Parser(std::string_view text) : text_(text) {}

  quillora::Result<Version> parse() {
    Version version;
    // "MAJOR.MINOR.PATCH": each number but the last is followed by a ".".
    const std::pair<std::uint64_t*, std::string_view> numbers[] = {
        {&version.major, "major"}, {&version.minor, "minor"}, {&version.patch, "patch"}};
    for (const auto& [field, part] : numbers) {
      auto value = number(part);
      if (!value) return std::unexpected(value.error());
      *field = *value;
      if (field == &version.patch) break;
      if (auto dot = expect('.', part); !dot) return std::unexpected(dot.error());
    }
    if (peek('-')) {
      ++position_;
      auto identifiers = identifier_list("pre-release", RefuseNumericLeadingZero::yes);
      if (!identifiers) return std::unexpected(identifiers.error());
      version.pre_release = std::move(*identifiers);
    }
    if (peek('+')) {
      ++position_;
      auto identifiers = identifier_list("build metadata", RefuseNumericLeadingZero::no);
      if (!identifiers) return std::unexpected(identifiers.error());
      version.build = std::move(*identifiers);
    }
    if (position_ < text_.size()) {
      return quillora::fail("unexpected character {} at position {} of the version", describe(text_[position_]),
                            position_);
    }
    return version;
  }

 private:
  bool peek(char c) const { return position_ < text_.size() && text_[position_] == c; }

  quillora::Result<void> expect(char c, std::string_view after) {
    if (peek(c)) {
      ++position_;
      return {};
    }
    if (position_ == text_.size())
      return quillora::fail("the version ends after its {} number; expected '{}'", after, c);
    return quillora::fail("unexpected character {} at position {} of the version; expected '{}' after the {} number",
                          describe(text_[position_]), position_, c, after);
  }

  // A numeric part: "0" or digits without a leading zero, at most 2^64 - 1.
  quillora::Result<std::uint64_t> number(std::string_view part) {
    const std::size_t start = position_;
    if (start == text_.size()) return quillora::fail("the version has no {} number", part);
    if (!is_digit(text_[start])) {
      return quillora::fail("unexpected character {} at position {} of the version; expected the {} number",
                            describe(text_[start]), start, part);
    }
    std::uint64_t value = 0;
    while (position_ < text_.size() && is_digit(text_[position_])) {
      const auto digit = static_cast<std::uint64_t>(text_[position_] - '0');
      if (value > (std::numeric_limits<std::uint64_t>::max() - digit) / 10) {
        return quillora::fail("the {} number at position {} of the version is too large", part, start);
      }
      value = value * 10 + digit;
      ++position_;
    }
    if (text_[start] == '0' && position_ - start > 1) {
      return quillora::fail("the {} number at position {} of the version has a leading zero", part, start);
    }
    return value;
  }

  // Dot-separated identifiers of [0-9A-Za-z-], none empty.
  quillora::Result<std::vector<std::string>> identifier_list(std::string_view part,
                                                             RefuseNumericLeadingZero refuse_leading_zero) {
    std::vector<std::string> identifiers;
    while (true) {
      const std::size_t start = position_;
      while (position_ < text_.size() && is_identifier_character(text_[position_])) ++position_;
      const std::string_view identifier = text_.substr(start, position_ - start);
      if (identifier.empty()) {
        if (position_ < text_.size() && text_[position_] != '.' && text_[position_] != '+') {
          return quillora::fail("unexpected character {} at position {} in the {} of the version",
                                describe(text_[position_]), position_, part);
        }
        return quillora::fail("empty {} identifier at position {} of the version", part, start);
      }
      if (refuse_leading_zero == RefuseNumericLeadingZero::yes && identifier.size() > 1 && identifier[0] == '0' && is_numeric(identifier)) {
        return quillora::fail("numeric {} identifier at position {} of the version has a leading zero", part, start);
      }
      identifiers.emplace_back(identifier);
      if (!peek('.')) return identifiers;
      ++position_;
    }
  }

  static std::string describe(char c) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte >= 0x20 && byte < 0x7F) return fmt::format("'{}'", c);
    return fmt::format("0x{:02X}", byte);
  }

  std::string_view text_;
  std::size_t position_ = 0;
};

// Section 11.4.1-11.4.3: numeric identifiers by value, of any size, below alphanumeric ones, which
// compare by ASCII order. Build identifiers may have leading zeros: equal values then order by
// length, so that only equal texts are equal.
std::strong_ordering compare_identifier(std::string_view a, std::string_view b) {
  const bool a_numeric = is_numeric(a);
  const bool b_numeric = is_numeric(b);
  if (a_numeric && b_numeric) {
    const std::string_view a_value = a.substr(std::min(a.find_first_not_of('0'), a.size()));
    const std::string_view b_value = b.substr(std::min(b.find_first_not_of('0'), b.size()));
    if (a_value.size() != b_value.size()) return a_value.size() <=> b_value.size();
    if (const int order = a_value.compare(b_value); order != 0) return order <=> 0;
    return a.size() <=> b.size();
  }
  if (a_numeric != b_numeric) return a_numeric ? std::strong_ordering::less : std::strong_ordering::greater;
  return a.compare(b) <=> 0;
}

// Section 11.4.4: identifier by identifier, a list that is a prefix of the other is smaller.
std::strong_ordering compare_identifiers(const std::vector<std::string>& a, const std::vector<std::string>& b) {
  const std::size_t common = std::min(a.size(), b.size());
  for (std::size_t i = 0; i < common; ++i) {
    if (const auto order = compare_identifier(a[i], b[i]); order != 0) return order;
  }
  return a.size() <=> b.size();
}

// Section 11: precedence as a strong order on the parts it looks at.
std::strong_ordering precedence(const Version& a, const Version& b) {
  if (const auto order = std::tie(a.major, a.minor, a.patch) <=> std::tie(b.major, b.minor, b.patch); order != 0)
    return order;
  // Section 11.3: a pre-release version has lower precedence than the normal version.
  if (a.pre_release.empty() != b.pre_release.empty()) {
    return a.pre_release.empty() ? std::strong_ordering::greater : std::strong_ordering::less;
  }
  return compare_identifiers(a.pre_release, b.pre_release);
}

}  // namespace

std::string Version::to_string() const {
  std::string text = std::to_string(major) + '.' + std::to_string(minor) + '.' + std::to_string(patch);
  const auto append = [&](char lead, const std::vector<std::string>& identifiers) {
    for (std::size_t i = 0; i < identifiers.size(); ++i) (text += i == 0 ? lead : '.') += identifiers[i];
  };
  append('-', pre_release);
  append('+', build);
  return text;
}

quillora::Result<Version> parse(std::string_view text) { return Parser(text).parse(); }

std::weak_ordering compare_precedence(const Version& a, const Version& b) { return precedence(a, b); }

std::strong_ordering compare_with_build(const Version& a, const Version& b) {
  if (const auto order = precedence(a, b); order != 0) return order;
  // No build metadata is smaller than any; an empty list is a prefix of every other.
  return compare_identifiers(a.build, b.build);
}

}  // namespace semver
