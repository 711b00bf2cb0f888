#include "standards/url_pattern/component.h"

#include <algorithm>
#include <array>

#include "standards/url_pattern/quick_routes.h"

namespace url_pattern::detail {
namespace {

// Line terminators: CR, LF, U+2028 and U+2029 (E2 80 A8 and E2 80 A9 in UTF-8), in one pass.
bool has_line_terminator(std::string_view value) {
  for (std::size_t i = 0; i < value.size(); ++i) {
    const char c = value[i];
    if (c == '\r' || c == '\n') return true;
    if (c == '\xE2' && i + 2 < value.size() && value[i + 1] == '\x80' && (value[i + 2] == '\xA8' || value[i + 2] == '\xA9')) {
      return true;
    }
  }
  return false;
}

// Sets the shortcut of a part list made of fixed text and at most one plain "*", whose expression
// is "^" fixed "(.*)" fixed "$" with the fixed text escaped.
void find_shortcut(const std::vector<Part>& part_list, bool ignore_case, Component& component) {
  std::string before, after;
  std::size_t wildcards = 0;
  for (const Part& part : part_list) {
    if (part.modifier != PartModifier::none) return;
    if (part.type == PartType::fixed_text) {
      (wildcards == 0 ? before : after) += part.value;
    } else if (part.type == PartType::full_wildcard && wildcards == 0) {
      before += part.prefix;
      after = part.suffix;
      ++wildcards;
    } else {
      return;
    }
  }
  // Under ignoreCase only a lone "*" means the same as without it.
  if (ignore_case && !(before.empty() && after.empty() && wildcards == 1)) return;
  component.shortcut = wildcards == 0 ? Shortcut::exactly : Shortcut::wildcard;
  component.fixed_before = std::move(before);
  component.fixed_after = std::move(after);
}

// Whether the text holds a code point that the tokenizer reads as more than a plain character.
bool has_pattern_syntax(std::string_view input) {
  for (const char c : input) {
    switch (c) {
      case ':': case '*': case '?': case '+': case '(': case ')': case '{': case '}': case '\\': return true;
      default: break;
    }
  }
  return false;
}

}  // namespace

quillora::Result<Component> compile_component(std::string_view input, EncodingCallback encoding_callback,
                                              const PatternOptions& options) {
  Component component;
  if (auto compiled = compile_component(input, encoding_callback, options, component); !compiled) {
    return std::unexpected(std::move(compiled).error());
  }
  return component;
}

quillora::Result<void> compile_component(std::string_view input, EncodingCallback encoding_callback,
                                         const PatternOptions& options, Component& component) {
  if (quick_routes_enabled()) {
    // A lone "*" is the most common pattern by far, and the same component whatever the options:
    // one full wildcard named "0".
    if (input == "*") {
      component.pattern_string = "*";
      component.group_name_list.push_back("0");
      component.shortcut = Shortcut::wildcard;
      return {};
    }
    // Plain text (no code point the tokenizer sees as more than a character) parses into at most
    // one fixed-text part: the whole text as the encoding callback gives it back. Under ignoreCase
    // the expression decides, so the full route builds it.
    if (!options.ignore_case && !has_pattern_syntax(input)) {
      if (!input.empty()) {
        auto encoded = encoding_callback(input);
        if (!encoded) return std::unexpected(std::move(encoded).error());
        component.fixed_before = std::move(*encoded);
      }
      append_escaped_pattern_string(component.pattern_string, component.fixed_before);
      component.shortcut = Shortcut::exactly;
      return {};
    }
  }
  // 1
  auto part_list = parse_pattern_string(input, options, encoding_callback);
  if (!part_list) return std::unexpected(part_list.error());
  // 2-4: the expression, compiled with the "v" flag (and "i" for ignoreCase); a shortcut's
  // expression is never run, and valid by construction.
  if (quick_routes_enabled()) find_shortcut(*part_list, options.ignore_case, component);
  if (component.shortcut == Shortcut::none) {
    auto generated = generate_regular_expression_and_name_list(*part_list, options);
    auto regular_expression = Regex::compile(generated.regular_expression, options.ignore_case);
    if (!regular_expression) {
      return quillora::fail("the pattern \"{}\" gives an invalid regular expression: {}", input,
                            regular_expression.error().message);
    }
    for (const std::size_t offset : generated.group_offsets) {
      component.group_numbers.push_back(regular_expression->group_at(offset).value_or(0));
    }
    component.regular_expression = std::move(*regular_expression);
    for (std::string& name : generated.name_list) component.group_name_list.push_back(std::move(name));
  } else {
    for (const Part& part : *part_list) {
      if (part.type != PartType::fixed_text) component.group_name_list.push_back(part.name);
    }
  }
  // 5-8
  component.pattern_string = generate_pattern_string(*part_list, options);
  component.has_regexp_groups =
      std::ranges::any_of(*part_list, [](const Part& part) { return part.type == PartType::regexp; });
  return {};
}

bool match_component(const Component& component, std::string_view value,
                     std::vector<std::optional<std::string_view>>* groups) {
  switch (component.shortcut) {
    case Shortcut::exactly:
      if (groups) groups->clear();
      return value == component.fixed_before;
    case Shortcut::wildcard: {
      const std::size_t fixed = component.fixed_before.size() + component.fixed_after.size();
      if (value.size() < fixed || !value.starts_with(component.fixed_before) || !value.ends_with(component.fixed_after)) {
        return false;
      }
      const std::string_view middle = value.substr(component.fixed_before.size(), value.size() - fixed);
      if (has_line_terminator(middle)) return false;
      if (groups) groups->assign(1, middle);
      return true;
    }
    case Shortcut::none: break;
  }
  if (!groups) return component.regular_expression->match(value) == MatchOutcome::matched;
  thread_local std::vector<std::optional<Capture>> captures;
  if (component.regular_expression->match(value, &captures) != MatchOutcome::matched) return false;
  groups->clear();
  for (const std::size_t number : component.group_numbers) {
    const auto& capture = number < captures.size() ? captures[number] : std::nullopt;
    groups->push_back(capture ? std::optional(value.substr(capture->begin, capture->end - capture->begin)) : std::nullopt);
  }
  return true;
}

bool protocol_component_matches_special_scheme(const Component& protocol) {
  static constexpr std::array<std::string_view, 6> special_schemes = {"ftp", "file", "http", "https", "ws", "wss"};
  return std::ranges::any_of(special_schemes, [&](std::string_view scheme) { return match_component(protocol, scheme); });
}

}  // namespace url_pattern::detail
