// Code-point sets of the regular-expression engine and the Unicode data they draw on (ICU).
#include <algorithm>
#include <memory>

#include <unicode/uchar.h>
#include <unicode/uniset.h>
#include <unicode/unistr.h>

#include "standards/url_pattern/regex_program.h"

namespace url_pattern::detail {
namespace {

constexpr char32_t max_code_point = 0x10FFFF;

// Code points whose simple case folding is another code point, with that folding.
struct FoldingTable {
  // Pairs run in ascending order of the first code point, since the builder walks ICU's sorted
  // ranges; `changing` holds those first code points.
  std::vector<std::pair<char32_t, char32_t>> foldings;
  CodePointSet changing;
  // The complement of `changing`: it holds the targets of foldings, such as 'a', as well as code
  // points without case, such as '0'.
  CodePointSet fixed_points;
};

// The table is built on first use by the initializer of a function-local static, which runs once
// even when threads race for it, so references to it stay valid afterwards.
const FoldingTable& folding_table() {
  static const FoldingTable table = [] {
    FoldingTable built;
    UErrorCode status = U_ZERO_ERROR;
    icu::UnicodeSet candidates;
    candidates.applyIntPropertyValue(UCHAR_CHANGES_WHEN_CASEFOLDED, 1, status);
    std::vector<CodePointSet::Range> ranges;
    // If the property lookup fails the loop body does not run, which leaves `changing` empty and
    // `fixed_points` covering every code point.
    for (int32_t i = 0; U_SUCCESS(status) && i < candidates.getRangeCount(); ++i) {
      for (UChar32 c = candidates.getRangeStart(i); c <= candidates.getRangeEnd(i); ++c) {
        const UChar32 folded = u_foldCase(c, U_FOLD_CASE_DEFAULT);
        // The property is about full case folding, so it includes code points such as U+00DF,
        // which folds to two letters and has no simple folding. u_foldCase returns those
        // unchanged, and they must stay out of `changing`.
        if (folded != c) {
          built.foldings.emplace_back(static_cast<char32_t>(c), static_cast<char32_t>(folded));
          ranges.emplace_back(static_cast<char32_t>(c), static_cast<char32_t>(c));
        }
      }
    }
    built.changing = CodePointSet(std::move(ranges));
    built.fixed_points = built.changing.complemented();
    return built;
  }();
  return table;
}

}  // namespace

// Takes ranges in any order, overlapping or not, and leaves `ranges_` ascending, disjoint and with
// a gap between neighbours. The lookups and set operations below depend on that form.
CodePointSet::CodePointSet(std::vector<Range> ranges) {
  std::ranges::sort(ranges);
  for (const Range& range : ranges) {
    if (range.first > range.second) continue;
    // The `+ 1` joins touching ranges too: {1,3} and {4,6} become {1,6}. The max keeps the longer
    // end when a range lies inside the last one, as {2,3} does in {1,9}.
    if (!ranges_.empty() && range.first <= ranges_.back().second + 1) {
      ranges_.back().second = std::max(ranges_.back().second, range.second);
    } else {
      ranges_.push_back(range);
    }
  }
}

bool CodePointSet::contains(char32_t c) const {
  // The first range that ends at or after c.
  const auto it = std::ranges::lower_bound(ranges_, c, {}, &Range::second);
  // With ranges {1,3} and {7,9} and c = 5 the search stops at {7,9}, whose start is past 5, so the
  // answer is false.
  return it != ranges_.end() && it->first <= c;
}

CodePointSet CodePointSet::united(const CodePointSet& other) const {
  std::vector<Range> all = ranges_;
  all.insert(all.end(), other.ranges_.begin(), other.ranges_.end());
  return CodePointSet(std::move(all));
}

CodePointSet CodePointSet::complemented() const {
  std::vector<Range> out;
  char32_t next = 0;
  for (const Range& range : ranges_) {
    // `next` is the first code point not yet accounted for. A range that starts there leaves no
    // gap, and the test also keeps `first - 1` from wrapping at 0.
    if (range.first > next) out.emplace_back(next, range.first - 1);
    next = range.second + 1;
  }
  // An empty set leaves `next` at 0 and gives the whole range; a set that reaches the maximum gets
  // no tail.
  if (ranges_.empty() || ranges_.back().second < max_code_point) out.emplace_back(next, max_code_point);
  CodePointSet result;
  // The gaps are already in normal form, so they are stored directly without another sort.
  result.ranges_ = std::move(out);
  return result;
}

CodePointSet CodePointSet::intersected(const CodePointSet& other) const {
  std::vector<Range> out;
  std::size_t i = 0, j = 0;
  while (i < ranges_.size() && j < other.ranges_.size()) {
    const char32_t first = std::max(ranges_[i].first, other.ranges_[j].first);
    const char32_t last = std::min(ranges_[i].second, other.ranges_[j].second);
    if (first <= last) out.emplace_back(first, last);
    // The range that ends first cannot meet anything further on, so its side advances. {1,5}
    // against {2,3} and {5,8} gives {2,3}, then {5,5}.
    if (ranges_[i].second < other.ranges_[j].second) ++i;
    else ++j;
  }
  CodePointSet result;
  result.ranges_ = std::move(out);
  return result;
}

CodePointSet CodePointSet::subtracted(const CodePointSet& other) const { return intersected(other.complemented()); }

char32_t simple_case_fold(char32_t c) {
  if (c < 0x80) return (c >= 'A' && c <= 'Z') ? c + 0x20 : c;
  return static_cast<char32_t>(u_foldCase(static_cast<UChar32>(c), U_FOLD_CASE_DEFAULT));
}

CodePointSet simple_case_folded(const CodePointSet& set) {
  const FoldingTable& table = folding_table();
  // Code points that fold to themselves pass through, and each other member is replaced by its
  // folding: {A, b} becomes {a, b}. The constructor merges the duplicates this can create.
  std::vector<CodePointSet::Range> ranges = set.subtracted(table.changing).ranges();
  for (const auto& [from, to] : table.foldings) {
    if (set.contains(from)) ranges.emplace_back(to, to);
  }
  return CodePointSet(std::move(ranges));
}

const CodePointSet& case_fold_fixed_points() { return folding_table().fixed_points; }

const CodePointSet& digit_set() {
  static const CodePointSet set = CodePointSet::of('0', '9');
  return set;
}

// https://tc39.es/ecma262/#prod-WhiteSpace and #prod-LineTerminator
const CodePointSet& white_space_set() {
  static const CodePointSet set({{'\t', '\r'}, {' ', ' '}, {0xA0, 0xA0}, {0x1680, 0x1680}, {0x2000, 0x200A},
                                 {0x2028, 0x2029}, {0x202F, 0x202F}, {0x205F, 0x205F}, {0x3000, 0x3000},
                                 {0xFEFF, 0xFEFF}});
  return set;
}

const CodePointSet& word_set() {
  static const CodePointSet set({{'0', '9'}, {'A', 'Z'}, {'_', '_'}, {'a', 'z'}});
  return set;
}

// Wraps the expression as an ICU set pattern, so "L" is looked up as "[\p{L}]". An expression that
// ICU rejects gives the empty set, not an error.
CodePointSet property_set(const std::string& expression) {
  UErrorCode status = U_ZERO_ERROR;
  const icu::UnicodeString pattern = icu::UnicodeString::fromUTF8("[\\p{" + expression + "}]");
  icu::UnicodeSet unicode_set(pattern, status);
  if (U_FAILURE(status)) return {};
  std::vector<CodePointSet::Range> ranges;
  for (int32_t i = 0; i < unicode_set.getRangeCount(); ++i) {
    ranges.emplace_back(static_cast<char32_t>(unicode_set.getRangeStart(i)),
                        static_cast<char32_t>(unicode_set.getRangeEnd(i)));
  }
  return CodePointSet(std::move(ranges));
}

}  // namespace url_pattern::detail
