// Shell-style glob patterns, compiled once and matched many times.
//
//   "?"        one character              "[a-z_]"  one character of the set (ranges allowed)
//   "*"        any run of characters      "[!0-9]"  one character not in the set
//   "**"       as a whole path component ("**/", "/**/", "/**", or the whole pattern): any number
//              of components, crossing "/" even when separators must be matched literally
//   "\c"       the character c itself (also inside brackets)
// A "]" first in a set, and a "-" first or last in it, stand for themselves. Patterns and texts are
// UTF-8 and matched character by character.
//
//   auto pattern = glob::Pattern::compile("https://*.example/**");
//   if (!pattern) fmt::print("near position {}: {}", pattern.error().position, pattern.error().reason);
//   pattern->matches("https://www.example/a/b");
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <string>
#include <string_view>
#include <vector>

namespace glob {

// How a text is matched. The defaults: case-sensitive; "*", "?" and sets also match "/"; a
// leading "." is matched by wildcards like any other character.
struct MatchOptions {
  // When false, letters match regardless of case (Unicode simple case folding).
  bool case_sensitive = true;
  // When true, "/" in the text is matched only by a "/" in the pattern (or by "**").
  bool require_literal_separator = false;
  // When true, a "." that begins the text or follows a "/" is matched only by a "." in the pattern,
  // and no wildcard may start there: "*.txt" does not match ".txt" nor "a/*.txt" "a/.txt", while
  // ".*" matches ".txt". "**" then takes no component that begins with ".".
  bool require_literal_leading_dot = false;
};

// Why a pattern does not compile: the 0-based position of the character (not byte) at fault,
// and the reason in words.
struct PatternError {
  std::size_t position = 0;
  std::string reason;

  friend bool operator==(const PatternError&, const PatternError&) = default;
};

namespace detail {
enum class TokenKind : std::uint8_t {
  literal,  // `character`
  any,      // "?"
  set,      // ranges [set_begin, set_end) of the pattern's set table, `negated` for "[!...]"
  star,     // "*"
  // "**/": zero or more components, each ending in "/". Two states: at the start of a component
  // (where the pattern may go on), and inside one (where only a "/" leads back to the start).
  components_start,
  components_inside,
  rest,  // a final "**": everything that is left
};
struct Token {
  TokenKind kind;
  bool negated = false;
  char32_t character = 0;
  std::uint32_t set_begin = 0;
  std::uint32_t set_end = 0;
};
struct Range {
  char32_t first;
  char32_t last;
};
}  // namespace detail

// A compiled glob pattern.
class Pattern {
 public:
  // Compiles `text`. Fails on a "[" without its "]", a range whose ends are out of order, a "\" at
  // the end, a "**" that is not a whole path component, and more than two "*" in a row.
  [[nodiscard]] static std::expected<Pattern, PatternError> compile(std::string_view text);

  // Whether the whole of `text` matches.
  [[nodiscard]] bool matches(std::string_view text, MatchOptions options = {}) const;

  // The pattern text as given.
  [[nodiscard]] const std::string& text() const { return text_; }

 private:
  Pattern() = default;

  std::string text_;
  // Set when the pattern has no special character: a case-sensitive match is a comparison.
  bool literal_ = false;
  std::vector<detail::Token> tokens_;
  std::vector<detail::Range> ranges_;
};

}  // namespace glob
