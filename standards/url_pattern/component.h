// https://urlpattern.spec.whatwg.org/#component
// A compiled component of a URL pattern: its normalized pattern text, the regular expression it
// stands for and the names of its groups.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "standards/base/result.h"
#include "standards/url_pattern/pattern_parser.h"
#include "standards/url_pattern/regex.h"

namespace url_pattern::detail {

// How a component can be matched without running its expression.
enum class Shortcut {
  none,       // run the regular expression
  anything,   // the pattern is a lone "*": every value matches, captured whole as group "0"
  exactly,    // the pattern is fixed text: only that value matches, nothing is captured
};

struct Component {
  std::string pattern_string;
  Regex regular_expression;
  std::vector<std::string> group_name_list;
  // For each name of group_name_list, the number of its capturing group in the expression.
  std::vector<std::size_t> group_numbers;
  bool has_regexp_groups = false;
  Shortcut shortcut = Shortcut::none;
  std::string exact_text;  // the value an `exactly` component matches
};

// https://urlpattern.spec.whatwg.org/#compile-a-component
[[nodiscard]] quillora::Result<Component> compile_component(std::string_view input, EncodingCallback encoding_callback,
                                                            const PatternOptions& options);

// https://urlpattern.spec.whatwg.org/#protocol-component-matches-a-special-scheme
[[nodiscard]] bool protocol_component_matches_special_scheme(const Component& protocol);

}  // namespace url_pattern::detail
