#include "standards/url_pattern/component.h"

#include <algorithm>
#include <array>

namespace url_pattern::detail {

quillora::Result<Component> compile_component(std::string_view input, EncodingCallback encoding_callback,
                                              const PatternOptions& options) {
  // 1-2
  auto part_list = parse_pattern_string(input, options, encoding_callback);
  if (!part_list) return std::unexpected(part_list.error());
  auto generated = generate_regular_expression_and_name_list(*part_list, options);
  // 3-4: the expression is compiled with the "v" flag, and "i" for ignoreCase.
  auto regular_expression = Regex::compile(generated.regular_expression, options.ignore_case);
  if (!regular_expression) {
    return quillora::fail("the pattern \"{}\" gives an invalid regular expression: {}", input,
                          regular_expression.error().message);
  }
  Component component;
  component.regular_expression = std::move(*regular_expression);
  // 5-7
  component.pattern_string = generate_pattern_string(*part_list, options);
  component.group_name_list = std::move(generated.name_list);
  for (const std::size_t offset : generated.group_offsets) {
    component.group_numbers.push_back(component.regular_expression.group_at(offset).value_or(0));
  }
  component.has_regexp_groups =
      std::ranges::any_of(*part_list, [](const Part& part) { return part.type == PartType::regexp; });
  // Common shapes skip the expression: a lone "*", and text with nothing variable in it.
  const auto& parts = *part_list;
  if (parts.size() == 1 && parts[0].type == PartType::full_wildcard && parts[0].modifier == PartModifier::none &&
      parts[0].prefix.empty() && parts[0].suffix.empty()) {
    component.shortcut = Shortcut::anything;
  } else if (!options.ignore_case && std::ranges::all_of(parts, [](const Part& part) {
               return part.type == PartType::fixed_text && part.modifier == PartModifier::none;
             })) {
    component.shortcut = Shortcut::exactly;
    for (const Part& part : parts) component.exact_text += part.value;
  }
  return component;
}

bool protocol_component_matches_special_scheme(const Component& protocol) {
  static constexpr std::array<std::string_view, 6> special_schemes = {"ftp", "file", "http", "https", "ws", "wss"};
  return std::ranges::any_of(special_schemes, [&](std::string_view scheme) {
    return protocol.regular_expression.match(scheme) == MatchOutcome::matched;
  });
}

}  // namespace url_pattern::detail
