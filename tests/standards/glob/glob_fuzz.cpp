// Any pattern either compiles or is refused with a position inside it; a compiled pattern matches
// any text under every combination of options without fault, and a pattern without special
// characters matches its own text.
#include <cstdlib>
#include <string_view>

#include "standards/glob/glob.h"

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
  for (int bits = 0; bits < 8; ++bits) {
    const glob::MatchOptions options{.case_sensitive = (bits & 1) != 0,
                                     .require_literal_separator = (bits & 2) != 0,
                                     .require_literal_leading_dot = (bits & 4) != 0};
    (void)pattern->matches(text, options);
  }
  if (pattern_text.find_first_of("*?[\\") == std::string_view::npos && !pattern->matches(pattern_text)) std::abort();
  return 0;
}
