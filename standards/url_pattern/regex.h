// A backtracking regular-expression engine with ECMAScript semantics over code points, as with the
// "v" flag (https://tc39.es/ecma262/#sec-regexp-regular-expression-objects): alternation, greedy and
// lazy quantifiers, capturing, named and non-capturing groups, lookahead and lookbehind,
// backreferences, character classes with nested classes, "--" and "&&", the usual escapes, and
// the "i" flag (simple case folding). URL patterns compile their components into such expressions.
// A lookbehind body is matched forward from each start before the position, where ECMAScript
// matches it backward: whether it matches is the same (backreferences inside it aside), a capture
// inside it may differ. Class string disjunctions ("\q{...}") are not supported.
//
//   auto re = url_pattern::detail::Regex::compile("^/notes/([^\\/]+?)$", /*ignore_case=*/false);
//   std::vector<std::optional<url_pattern::detail::Capture>> captures;
//   re->match("/notes/42", &captures);   // matched; captures[1] is {7, 9}, byte offsets
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "standards/base/result.h"

namespace url_pattern::detail {

struct RegexProgram;

// Byte offsets [begin, end) of a capture in the matched text.
struct Capture {
  std::size_t begin = 0;
  std::size_t end = 0;
};

enum class MatchOutcome { matched, no_match, too_complex };

class Regex {
 public:
  // Compiles `pattern` (UTF-8); the error says what is wrong and at which code point.
  [[nodiscard]] static quillora::Result<Regex> compile(std::string_view pattern, bool ignore_case);

  // Finds the first match in `input` (UTF-8; a malformed byte reads as U+FFFD), trying each start
  // position in turn as RegExp.prototype.exec does from lastIndex 0. When `captures` is given it
  // receives one entry per group, the whole match first; a group that took no part is nullopt.
  // A match whose backtracking exceeds a fixed budget gives up as too_complex.
  [[nodiscard]] MatchOutcome match(std::string_view input,
                                   std::vector<std::optional<Capture>>* captures = nullptr) const;

  // Capturing groups, the whole match not counted.
  [[nodiscard]] std::size_t group_count() const;
  // The number of the capturing group whose "(" is at byte offset `offset` of the pattern, if any.
  [[nodiscard]] std::optional<std::size_t> group_at(std::size_t offset) const;

 private:
  Regex() = default;
  std::shared_ptr<const RegexProgram> program_;  // immutable, so a Regex may be shared by threads
};

}  // namespace url_pattern::detail
