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
  none,      // run the regular expression
  exactly,   // fixed text only: the value must be `fixed_before`
  wildcard,  // fixed text around one "*": `fixed_before`, anything but a line terminator (captured
             // as the one group), then `fixed_after`
};

// The names of a component's groups, in order. Most components have one group (a "*") or none,
// so the first name is kept inline and only further names take storage of their own.
class GroupNames {
 public:
  void push_back(std::string name) {
    if (size_ == 0) first_ = std::move(name);
    else rest_.push_back(std::move(name));
    ++size_;
  }
  [[nodiscard]] std::size_t size() const { return size_; }
  [[nodiscard]] bool empty() const { return size_ == 0; }
  [[nodiscard]] const std::string& operator[](std::size_t index) const { return index == 0 ? first_ : rest_[index - 1]; }

 private:
  std::string first_;
  std::vector<std::string> rest_;
  std::size_t size_ = 0;
};

struct Component {
  std::string pattern_string;
  // Compiled unless the shortcut decides every match (its expression is then known to be valid).
  std::optional<Regex> regular_expression;
  GroupNames group_name_list;
  // For each name of group_name_list, the number of its capturing group in the expression.
  std::vector<std::size_t> group_numbers;
  bool has_regexp_groups = false;
  Shortcut shortcut = Shortcut::none;
  std::string fixed_before;
  std::string fixed_after;
};

// https://urlpattern.spec.whatwg.org/#compile-a-component
[[nodiscard]] quillora::Result<Component> compile_component(std::string_view input, EncodingCallback encoding_callback,
                                                            const PatternOptions& options);
// The same, into `component`, which is default-constructed (and unspecified after an error).
[[nodiscard]] quillora::Result<void> compile_component(std::string_view input, EncodingCallback encoding_callback,
                                                       const PatternOptions& options, Component& component);

// RegExpBuiltinExec of the component's expression on `value`: whether it matches, and when `groups`
// is given, the value of each group of group_name_list (nullopt for one that took no part). An
// expression that gives up on its input (runaway backtracking) does not match it.
[[nodiscard]] bool match_component(const Component& component, std::string_view value,
                                   std::vector<std::optional<std::string_view>>* groups = nullptr);

// https://urlpattern.spec.whatwg.org/#protocol-component-matches-a-special-scheme
[[nodiscard]] bool protocol_component_matches_special_scheme(const Component& protocol);

}  // namespace url_pattern::detail
