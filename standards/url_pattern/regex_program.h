// The compiled form of a regular expression: a tree of nodes that regex.cpp walks with
// backtracking, and the code-point sets that its classes stand for.
#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <string>
#include <utility>
#include <vector>

namespace url_pattern::detail {

// A set of code points as sorted, disjoint, non-adjacent inclusive ranges.
class CodePointSet {
 public:
  using Range = std::pair<char32_t, char32_t>;

  CodePointSet() = default;
  explicit CodePointSet(std::vector<Range> ranges);  // any ranges; normalized here
  static CodePointSet of(char32_t first, char32_t last) { return CodePointSet({{first, last}}); }

  [[nodiscard]] bool contains(char32_t c) const;
  [[nodiscard]] bool empty() const { return ranges_.empty(); }
  [[nodiscard]] const std::vector<Range>& ranges() const { return ranges_; }

  [[nodiscard]] CodePointSet united(const CodePointSet& other) const;
  [[nodiscard]] CodePointSet intersected(const CodePointSet& other) const;
  [[nodiscard]] CodePointSet subtracted(const CodePointSet& other) const;
  [[nodiscard]] CodePointSet complemented() const;

  friend bool operator==(const CodePointSet&, const CodePointSet&) = default;

 private:
  std::vector<Range> ranges_;
};

// https://tc39.es/ecma262/#sec-runtime-semantics-canonicalize-ch with the "u"/"v" flag and
// ignoreCase: the simple case folding of `c`.
[[nodiscard]] char32_t simple_case_fold(char32_t c);
// https://tc39.es/ecma262/#sec-maybesimplecasefolding: { scf(c) : c in set }.
[[nodiscard]] CodePointSet simple_case_folded(const CodePointSet& set);
// The code points that are their own simple case folding, the universe of complements under "vi".
[[nodiscard]] const CodePointSet& case_fold_fixed_points();

// https://tc39.es/ecma262/#sec-compiletocharset for \d, \s and \w.
[[nodiscard]] const CodePointSet& digit_set();
[[nodiscard]] const CodePointSet& white_space_set();
[[nodiscard]] const CodePointSet& word_set();
// A \p{...} property by the name or name=value written between the braces; empty when unknown.
[[nodiscard]] CodePointSet property_set(const std::string& expression);

[[nodiscard]] constexpr bool is_line_terminator(char32_t c) {
  return c == '\n' || c == '\r' || c == 0x2028 || c == 0x2029;
}

enum class Op : std::uint8_t {
  empty,
  character,          // `character`, already folded under ignoreCase
  literal,            // the code points of `text` in a row, already folded under ignoreCase
  any,                // "." (everything but line terminators)
  set,                // `set` (negation and folding already applied)
  sequence,           // children in order
  alternation,        // children tried in order
  group,              // child; capturing when `group` > 0
  repeat,             // child `min` to `max` times, greedy unless `lazy`
  line_start,         // "^"
  line_end,           // "$"
  word_boundary,      // "\b", or "\B" when `negate`
  lookahead,          // "(?=" or "(?!" when `negate`
  lookbehind,         // "(?<=" or "(?<!" when `negate`
  backreference,      // `group`, or the named one, resolved after parsing
};

inline constexpr std::uint32_t unbounded = std::numeric_limits<std::uint32_t>::max();

struct Node {
  Op op = Op::empty;
  bool negate = false;
  bool lazy = false;
  char32_t character = 0;
  std::u32string text{};
  std::size_t set = 0;           // index into RegexProgram::sets
  std::size_t group = 0;         // capture number (0: none)
  std::uint32_t min = 0, max = 0;
  std::size_t first_group = 0;   // captures inside a repeat: [first_group, end_group)
  std::size_t end_group = 0;
  std::vector<std::size_t> children{};
};

struct RegexProgram {
  std::vector<Node> nodes;
  std::vector<CodePointSet> sets;
  std::size_t root = 0;
  std::size_t group_count = 0;
  std::vector<std::size_t> group_offsets;  // byte offset of each group's "(", by number - 1
  bool ignore_case = false;
  bool anchored_at_start = false;          // the expression begins with "^"
};

}  // namespace url_pattern::detail
