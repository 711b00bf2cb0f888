// https://urlpattern.spec.whatwg.org/#parsing-patterns
// A component's pattern text as a list of parts (fixed text, named or unnamed groups, wildcards),
// and what is generated from it: the regular expression and its group names, and the normalized
// pattern text.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "standards/base/result.h"

namespace url_pattern::detail {

// https://urlpattern.spec.whatwg.org/#part-type
enum class PartType { fixed_text, regexp, segment_wildcard, full_wildcard };

// https://urlpattern.spec.whatwg.org/#part-modifier
enum class PartModifier { none, optional, zero_or_more, one_or_more };

// https://urlpattern.spec.whatwg.org/#part
struct Part {
  PartType type = PartType::fixed_text;
  std::string value{};
  PartModifier modifier = PartModifier::none;
  std::string name{};
  std::string prefix{};
  std::string suffix{};
};

// https://urlpattern.spec.whatwg.org/#options
// The code points are ASCII, or empty for none.
struct PatternOptions {
  std::string_view delimiter_code_point;
  std::string_view prefix_code_point;
  bool ignore_case = false;
};

inline constexpr PatternOptions default_options{"", "", false};
inline constexpr PatternOptions hostname_options{".", "", false};
inline constexpr PatternOptions pathname_options{"/", "/", false};

// https://urlpattern.spec.whatwg.org/#encoding-callback
using EncodingCallback = quillora::Result<std::string> (*)(std::string_view);

// https://urlpattern.spec.whatwg.org/#parse-a-pattern-string
[[nodiscard]] quillora::Result<std::vector<Part>> parse_pattern_string(std::string_view input,
                                                                       const PatternOptions& options,
                                                                       EncodingCallback encoding_callback);

// https://urlpattern.spec.whatwg.org/#generate-a-regular-expression-and-name-list
struct RegularExpressionAndNames {
  std::string regular_expression;
  std::vector<std::string> name_list;
  // For each name, the byte offset in the expression of the "(" of its capturing group.
  std::vector<std::size_t> group_offsets;
};
[[nodiscard]] RegularExpressionAndNames generate_regular_expression_and_name_list(const std::vector<Part>& part_list,
                                                                                  const PatternOptions& options);

// https://urlpattern.spec.whatwg.org/#generate-a-pattern-string
[[nodiscard]] std::string generate_pattern_string(const std::vector<Part>& part_list, const PatternOptions& options);

// https://urlpattern.spec.whatwg.org/#escape-a-regexp-string
[[nodiscard]] std::string escape_regexp_string(std::string_view input);

// https://urlpattern.spec.whatwg.org/#escape-a-pattern-string
[[nodiscard]] std::string escape_pattern_string(std::string_view input);
// The same, appended to `out`.
void append_escaped_pattern_string(std::string& out, std::string_view input);

}  // namespace url_pattern::detail
