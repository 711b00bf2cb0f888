// Any pattern either compiles or is refused with a position inside it; a compiled pattern matches
// any text under every combination of options without fault. For short ASCII inputs the result is
// checked against a plain backtracking matcher that reads the pattern text directly.
#include <cstdlib>
#include <optional>
#include <string_view>
#include <vector>

#include "standards/glob/glob.h"

namespace {

// The reference: a recursive matcher over the pattern text, memoised by (pattern, text) position.
class Reference {
 public:
  Reference(std::string_view pattern, std::string_view text, glob::MatchOptions options)
      : p_(pattern), t_(text), options_(options), memo_((pattern.size() + 1) * (text.size() + 1), -1) {}

  bool run() { return match(0, 0); }

 private:
  bool leading(std::size_t ti) const { return ti == 0 || t_[ti - 1] == '/'; }
  bool hidden_dot(std::size_t ti) const {
    return options_.require_literal_leading_dot && ti < t_.size() && t_[ti] == '.' && leading(ti);
  }
  bool wildcard_may_take(std::size_t ti) const {
    return !(options_.require_literal_separator && t_[ti] == '/') && !hidden_dot(ti);
  }
  static char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; }
  bool same(char a, char b) const { return a == b || (!options_.case_sensitive && lower(a) == lower(b)); }

  // Whether t_[from, to) may be taken by "**": no component in it starts with a hidden ".".
  bool components_visible(std::size_t from, std::size_t to) const {
    for (std::size_t i = from; i < to; ++i) {
      if (hidden_dot(i)) return false;
    }
    return true;
  }

  // The set starting at p_[pi] == '[': whether it takes `c`, and where the pattern goes on.
  std::pair<bool, std::size_t> set(std::size_t pi, char c) const {
    std::size_t j = pi + 1;
    bool negated = false;
    if (p_[j] == '!') negated = true, ++j;
    bool found = false;
    bool first = true;
    while (first || p_[j] != ']') {
      first = false;
      if (p_[j] == '\\') ++j;
      char low = p_[j++];
      char high = low;
      if (p_[j] == '-' && p_[j + 1] != ']') {
        ++j;
        if (p_[j] == '\\') ++j;
        high = p_[j++];
      }
      if (low <= c && c <= high) found = true;
      if (!options_.case_sensitive) {
        const char other = c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : lower(c);
        if (low <= other && other <= high) found = true;
      }
    }
    return {found != negated, j + 1};
  }

  bool match(std::size_t pi, std::size_t ti) {
    auto& slot = memo_[pi * (t_.size() + 1) + ti];
    if (slot < 0) slot = compute(pi, ti) ? 1 : 0;
    return slot == 1;
  }

  bool compute(std::size_t pi, std::size_t ti) {
    if (pi == p_.size()) return ti == t_.size();
    const char c = p_[pi];
    if (c == '*' && pi + 1 < p_.size() && p_[pi + 1] == '*') {
      if (pi + 2 == p_.size()) return components_visible(ti, t_.size());
      // "**/": the next part starts at ti or after any "/" further on, over visible components.
      if (match(pi + 3, ti)) return true;
      for (std::size_t k = ti; k < t_.size(); ++k) {
        if (hidden_dot(k)) return false;
        if (t_[k] == '/' && match(pi + 3, k + 1)) return true;
      }
      return false;
    }
    if (c == '*') {
      if (hidden_dot(ti)) return false;
      for (std::size_t k = ti;; ++k) {
        if (match(pi + 1, k)) return true;
        if (k == t_.size() || !wildcard_may_take(k)) return false;
      }
    }
    if (ti == t_.size()) return false;
    if (c == '?') return wildcard_may_take(ti) && match(pi + 1, ti + 1);
    if (c == '[') {
      const auto [taken, after] = set(pi, t_[ti]);
      return taken && wildcard_may_take(ti) && match(after, ti + 1);
    }
    if (c == '\\') return same(p_[pi + 1], t_[ti]) && match(pi + 2, ti + 1);
    return same(c, t_[ti]) && match(pi + 1, ti + 1);
  }

  std::string_view p_;
  std::string_view t_;
  glob::MatchOptions options_;
  std::vector<signed char> memo_;
};

bool is_ascii(std::string_view text) {
  for (char c : text) {
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  // The first line is the pattern, the rest the text.
  const std::size_t split = input.find('\n');
  const std::string_view pattern_text = input.substr(0, split);
  const std::string_view text = split == std::string_view::npos ? pattern_text : input.substr(split + 1);
  const auto pattern = glob::Pattern::compile(pattern_text);
  if (!pattern) {
    if (pattern.error().position >= pattern_text.size() || pattern.error().reason.empty()) std::abort();
    return 0;
  }
  const bool checked = pattern_text.size() <= 64 && text.size() <= 64 && is_ascii(pattern_text) && is_ascii(text);
  for (int bits = 0; bits < 8; ++bits) {
    const glob::MatchOptions options{.case_sensitive = (bits & 1) != 0,
                                     .require_literal_separator = (bits & 2) != 0,
                                     .require_literal_leading_dot = (bits & 4) != 0};
    const bool matched = pattern->matches(text, options);
    if (checked && matched != Reference(pattern_text, text, options).run()) std::abort();
  }
  return 0;
}
