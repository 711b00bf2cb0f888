/*
 * Turns the pattern text of one URL component into a list of parts, and turns such a list back
 * into a regular expression or normalized pattern text. Text with at most one "*" and no other
 * syntax can take a direct route; the rest is tokenized and read by a parser that moves one index
 * forward and gathers literal text in a pending buffer until a group, a modified text or the end
 * forces it out. Literal text passes through the caller's encoding callback, whose failure ends
 * the parse. Wildcard parts keep an empty value, so the generators need the options used for
 * parsing to rebuild them.
 */
#include "standards/url_pattern/pattern_parser.h"

#include <algorithm>
#include <cstddef>
#include <optional>

#include "standards/url_pattern/quick_routes.h"
#include "standards/url_pattern/tokenizer.h"
#include "standards/url_pattern/unicode.h"

namespace url_pattern::detail {
namespace {

// https://urlpattern.spec.whatwg.org/#full-wildcard-regexp-value
constexpr std::string_view full_wildcard_regexp_value = ".*";

// https://urlpattern.spec.whatwg.org/#generate-a-segment-wildcard-regexp
std::string generate_segment_wildcard_regexp(const PatternOptions& options) {
  // With "/" as delimiter this gives "[^\/]+?", and with no delimiter "[^]+?", which in ECMAScript
  // syntax accepts any character. The text is also compared with regexps written by hand, so its
  // exact spelling matters to add_part.
  return "[^" + escape_regexp_string(options.delimiter_code_point) + "]+?";
}

// https://urlpattern.spec.whatwg.org/#convert-a-modifier-to-a-string
std::string_view modifier_to_string(PartModifier modifier) {
  switch (modifier) {
    case PartModifier::zero_or_more: return "*";
    case PartModifier::optional: return "?";
    case PartModifier::one_or_more: return "+";
    case PartModifier::none: break;
  }
  return "";
}

// Tells numbered groups from named ones: add_part names unnamed groups "0", "1" and so on. Empty
// text gives false.
bool starts_with_ascii_digit(std::string_view text) { return !text.empty() && text[0] >= '0' && text[0] <= '9'; }

// Callers check that the text is not empty before they ask for its first code point.
char32_t first_code_point(std::string_view text) {
  std::size_t index = 0;
  return decode_utf8(text, index);
}

// https://urlpattern.spec.whatwg.org/#pattern-parser
class PatternParser {
 public:
  // The wildcard text is built from the parameter, not from options_, because options_ is declared
  // later and is not yet bound when this member is initialized.
  PatternParser(std::vector<Token> token_list, EncodingCallback encoding_callback, const PatternOptions& options)
      : token_list_(std::move(token_list)),
        encoding_callback_(encoding_callback),
        segment_wildcard_regexp_(generate_segment_wildcard_regexp(options)),
        options_(options) {}

  // https://urlpattern.spec.whatwg.org/#parse-a-pattern-string, step 3.
  quillora::Result<std::vector<Part>> run() {
    // Each pass consumes at least one token or returns an error, so the loop can't stall.
    // Consuming the end token moves the index past the list and stops it.
    while (index_ < token_list_.size()) {
      // The three attempts run in a row so that one pass sees a character and the group right
      // after it: "/:id" yields the character "/" and the name "id" together. A character with no
      // group after it falls through to the fixed text below.
      const Token* char_token = try_to_consume_token(TokenType::character);
      const Token* name_token = try_to_consume_token(TokenType::name);
      const Token* regexp_or_wildcard_token = try_to_consume_regexp_or_wildcard_token(name_token);
      // 3.4: a group, possibly after a prefix character.
      if (name_token || regexp_or_wildcard_token) {
        std::string prefix(char_token ? char_token->value : "");
        // Only the prefix code point binds to the group that follows. In a pathname "/:id" gives
        // the group the prefix "/", while in "a:id" the "a" goes back to the literal text and the
        // group has no prefix.
        if (!prefix.empty() && prefix != options_.prefix_code_point) {
          pending_fixed_value_ += prefix;
          prefix.clear();
        }
        if (auto added = maybe_add_part_from_pending_fixed_value(); !added) return std::unexpected(added.error());
        const Token* modifier_token = try_to_consume_modifier_token();
        if (auto added = add_part(prefix, name_token, regexp_or_wildcard_token, "", modifier_token); !added) {
          return std::unexpected(added.error());
        }
        continue;
      }
      // 3.5-3.7: fixed text.
      const Token* fixed_token = char_token ? char_token : try_to_consume_token(TokenType::escaped_character);
      if (fixed_token) {
        // Text only accumulates here, so "foo" becomes one part and reaches the encoding callback
        // as a whole, not letter by letter.
        pending_fixed_value_ += fixed_token->value;
        continue;
      }
      // 3.8-3.9: "{prefix :name(regexp) suffix}modifier".
      if (try_to_consume_token(TokenType::open)) {
        // When the braces hold no group, this call takes all their text and the suffix comes out
        // empty. add_part relies on that when it looks only at the prefix for plain text.
        const std::string prefix = consume_text();
        const Token* group_name_token = try_to_consume_token(TokenType::name);
        const Token* group_regexp_token = try_to_consume_regexp_or_wildcard_token(group_name_token);
        const std::string suffix = consume_text();
        // Whatever can't continue the group ends up here as an error, for example a nested "{" or
        // a second name inside the same braces.
        if (auto close = consume_required_token(TokenType::close); !close) return std::unexpected(close.error());
        const Token* modifier_token = try_to_consume_modifier_token();
        if (auto added = add_part(prefix, group_name_token, group_regexp_token, suffix, modifier_token); !added) {
          return std::unexpected(added.error());
        }
        continue;
      }
      // 3.10-3.11
      if (auto added = maybe_add_part_from_pending_fixed_value(); !added) return std::unexpected(added.error());
      // A token that no branch above accepts, such as a stray "}" or a "+" with nothing to repeat,
      // is reported here.
      if (auto end = consume_required_token(TokenType::end); !end) return std::unexpected(end.error());
    }
    // A member is not moved from implicitly on return, so the move avoids copying the list. The
    // parser is spent afterwards.
    return std::move(part_list_);
  }

 private:
  // https://urlpattern.spec.whatwg.org/#try-to-consume-a-token
  const Token* try_to_consume_token(TokenType type) {
    // There is no bounds check: the token list has to finish with an end token, which nothing but
    // the last step of run() consumes. The returned pointer stays valid because the list is not
    // changed after construction.
    const Token& next_token = token_list_[index_];
    if (next_token.type != type) return nullptr;
    ++index_;
    return &next_token;
  }

  // https://urlpattern.spec.whatwg.org/#try-to-consume-a-modifier-token
  const Token* try_to_consume_modifier_token() {
    // "*" has its own token type since it is a wildcard or a modifier depending on its place. In
    // "**" the first is consumed as the wildcard and the second arrives here as its modifier.
    if (const Token* token = try_to_consume_token(TokenType::other_modifier)) return token;
    return try_to_consume_token(TokenType::asterisk);
  }

  // https://urlpattern.spec.whatwg.org/#try-to-consume-a-regexp-or-wildcard-token
  const Token* try_to_consume_regexp_or_wildcard_token(const Token* name_token) {
    const Token* token = try_to_consume_token(TokenType::regexp);
    // After a name a "*" is left alone, so that ":id*" reads it as the modifier of "id" and not as
    // a second group.
    if (!name_token && !token) token = try_to_consume_token(TokenType::asterisk);
    return token;
  }

  // https://urlpattern.spec.whatwg.org/#consume-a-required-token
  quillora::Result<void> consume_required_token(TokenType type) {
    if (try_to_consume_token(type)) return {};
    const Token& token = token_list_[index_];
    if (token.type == TokenType::end) return quillora::fail("unexpected end of pattern");
    return quillora::fail("unexpected \"{}\" at offset {} of the pattern", token.value, token.index);
  }

  // https://urlpattern.spec.whatwg.org/#consume-text
  std::string consume_text() {
    std::string result;
    // Stops in front of the first token that is neither kind of text, without consuming it. The
    // result may be empty.
    while (true) {
      const Token* token = try_to_consume_token(TokenType::character);
      if (!token) token = try_to_consume_token(TokenType::escaped_character);
      if (!token) break;
      result += token->value;
    }
    return result;
  }

  // https://urlpattern.spec.whatwg.org/#maybe-add-a-part-from-the-pending-fixed-value
  quillora::Result<void> maybe_add_part_from_pending_fixed_value() {
    // With nothing pending no part is added, so two adjacent groups have no empty text part
    // between them.
    if (pending_fixed_value_.empty()) return {};
    auto encoded_value = encoding_callback_(pending_fixed_value_);
    if (!encoded_value) return std::unexpected(encoded_value.error());
    pending_fixed_value_.clear();
    part_list_.push_back(Part{PartType::fixed_text, std::move(*encoded_value), PartModifier::none, "", "", ""});
    return {};
  }

  // https://urlpattern.spec.whatwg.org/#add-a-part
  quillora::Result<void> add_part(const std::string& prefix, const Token* name_token, const Token* regexp_or_wildcard_token,
                                  const std::string& suffix, const Token* modifier_token) {
    // 1-2
    PartModifier modifier = PartModifier::none;
    if (modifier_token) {
      if (modifier_token->value == "?") modifier = PartModifier::optional;
      else if (modifier_token->value == "*") modifier = PartModifier::zero_or_more;
      else if (modifier_token->value == "+") modifier = PartModifier::one_or_more;
    }
    // 3: "{text}" with no modifier is plain text.
    if (!name_token && !regexp_or_wildcard_token && modifier == PartModifier::none) {
      // The text joins its surroundings instead of becoming a part of its own: "a{b}c" ends up as
      // the single fixed text "abc".
      pending_fixed_value_ += prefix;
      return {};
    }
    // 4
    if (auto added = maybe_add_part_from_pending_fixed_value(); !added) return added;
    // 5: "{text}?" and the like.
    if (!name_token && !regexp_or_wildcard_token) {
      // "{}?" repeats nothing and leaves no part behind.
      if (prefix.empty()) return {};
      auto encoded_value = encoding_callback_(prefix);
      if (!encoded_value) return std::unexpected(encoded_value.error());
      part_list_.push_back(Part{PartType::fixed_text, std::move(*encoded_value), modifier, "", "", ""});
      return {};
    }
    // 6-12
    std::string regexp_value;
    // A name alone, as in ":id", matches up to the next delimiter; an unnamed "*" matches
    // everything; otherwise the group's own regexp is used.
    if (!regexp_or_wildcard_token) regexp_value = segment_wildcard_regexp_;
    else if (regexp_or_wildcard_token->type == TokenType::asterisk) regexp_value = full_wildcard_regexp_value;
    else regexp_value = std::string(regexp_or_wildcard_token->value);
    PartType type = PartType::regexp;
    // Classification goes by the text, so a regexp written out by hand counts too: "(.*)" becomes
    // a full wildcard just like "*". The value is then cleared because the type alone is enough to
    // rebuild it.
    if (regexp_value == segment_wildcard_regexp_) {
      type = PartType::segment_wildcard;
      regexp_value.clear();
    } else if (regexp_value == full_wildcard_regexp_value) {
      type = PartType::full_wildcard;
      regexp_value.clear();
    }
    // 13-16
    std::string name;
    if (name_token) {
      name = std::string(name_token->value);
    } else {
      name = std::to_string(next_numeric_name_++);
    }
    // The check covers the parts already in the list, which is why it comes before this part is
    // pushed.
    if (is_duplicate_name(name)) return quillora::fail("the group name \"{}\" is used twice", name);
    // 17-19
    auto encoded_prefix = encoding_callback_(prefix);
    if (!encoded_prefix) return std::unexpected(encoded_prefix.error());
    auto encoded_suffix = encoding_callback_(suffix);
    if (!encoded_suffix) return std::unexpected(encoded_suffix.error());
    // Prefix and suffix are literal text and go in encoded, each by its own callback call. The
    // regexp is stored as written, without passing through the callback.
    part_list_.push_back(Part{type, std::move(regexp_value), modifier, std::move(name), std::move(*encoded_prefix),
                              std::move(*encoded_suffix)});
    return {};
  }

  // https://urlpattern.spec.whatwg.org/#is-a-duplicate-name
  bool is_duplicate_name(std::string_view name) const {
    return std::ranges::any_of(part_list_, [&](const Part& part) { return part.name == name; });
  }

  std::vector<Token> token_list_;
  EncodingCallback encoding_callback_;
  std::string segment_wildcard_regexp_;
  // Held by reference, so the options must outlive the parser.
  const PatternOptions& options_;
  std::vector<Part> part_list_;
  // Literal text not yet encoded. It has to be flushed before another part is pushed, or the parts
  // would lose the order of the pattern.
  std::string pending_fixed_value_;
  std::size_t index_ = 0;
  // The name for the next unnamed group, counted from 0.
  std::size_t next_numeric_name_ = 0;
};

}  // namespace

namespace {

// The part list of a pattern made of plain text around at most one "*", built as the parser
// below would build it: the text before the "*" (less a last code point that is the prefix code
// point, which becomes the wildcard's prefix) and the text after it are fixed text.
std::optional<quillora::Result<std::vector<Part>>> parse_simple_pattern_string(std::string_view input,
                                                                                const PatternOptions& options,
                                                                                EncodingCallback encoding_callback) {
  // npos means that no "*" has been seen yet. Scanning bytes is enough for UTF-8 input, since the
  // ASCII syntax characters never occur inside a multi-byte sequence.
  std::size_t star = std::string_view::npos;
  for (std::size_t i = 0; i < input.size(); ++i) {
    switch (input[i]) {
      case '*':
        // A second "*" could be a modifier, as in "**", so the text is left to the full parser. An
        // empty optional means "not handled here", which differs from a result that holds an
        // error.
        if (star != std::string_view::npos) return std::nullopt;
        star = i;
        break;
      case ':': case '?': case '+': case '(': case ')': case '{': case '}': case '\\': return std::nullopt;
      default: break;
    }
  }
  std::vector<Part> part_list;
  // At most three parts arise: the text before the "*", the wildcard and the text after it.
  part_list.reserve(3);
  const auto add_fixed_text = [&](std::string_view text) -> quillora::Result<void> {
    // Empty text makes no part, as in the full parser, so "*" alone yields just the wildcard.
    if (text.empty()) return {};
    auto encoded_value = encoding_callback(text);
    if (!encoded_value) return std::unexpected(encoded_value.error());
    part_list.push_back(Part{PartType::fixed_text, std::move(*encoded_value)});
    return {};
  };
  if (star == std::string_view::npos) {
    if (auto added = add_fixed_text(input); !added) return std::unexpected(added.error());
    return part_list;
  }
  std::string_view before = input.substr(0, star);
  std::string_view prefix;
  if (!options.prefix_code_point.empty() && before.ends_with(options.prefix_code_point)) {
    prefix = before.substr(before.size() - options.prefix_code_point.size());
    before.remove_suffix(prefix.size());
  }
  if (auto added = add_fixed_text(before); !added) return std::unexpected(added.error());
  auto encoded_prefix = encoding_callback(prefix);
  if (!encoded_prefix) return std::unexpected(encoded_prefix.error());
  // The callback is called even for the empty suffix because add_part does the same, which keeps
  // the two routes alike whatever the callback returns for empty text.
  auto encoded_suffix = encoding_callback("");
  if (!encoded_suffix) return std::unexpected(encoded_suffix.error());
  // The name is "0", the number add_part gives to the first unnamed group.
  part_list.push_back(Part{PartType::full_wildcard, "", PartModifier::none, "0", std::move(*encoded_prefix),
                           std::move(*encoded_suffix)});
  if (auto added = add_fixed_text(input.substr(star + 1)); !added) return std::unexpected(added.error());
  return part_list;
}

}  // namespace

quillora::Result<std::vector<Part>> parse_pattern_string(std::string_view input, const PatternOptions& options,
                                                         EncodingCallback encoding_callback) {
  if (quick_routes_enabled()) {
    // A result from the direct route is final even when it holds an error; the tokenizer is not
    // tried after it.
    if (auto simple = parse_simple_pattern_string(input, options, encoding_callback)) return std::move(*simple);
  }
  auto token_list = tokenize(input, TokenizePolicy::strict);
  if (!token_list) return std::unexpected(token_list.error());
  return PatternParser(std::move(*token_list), encoding_callback, options).run();
}

// Names and group offsets grow together, one entry for each part that is not fixed text. For
// "/:id" in a pathname the expression is "^(?:\/([^\/]+?))$", with the name "id" and the offset 6.
RegularExpressionAndNames generate_regular_expression_and_name_list(const std::vector<Part>& part_list,
                                                                    const PatternOptions& options) {
  RegularExpressionAndNames out;
  std::string& result = out.regular_expression;
  result = "^";
  const auto open_group = [&] {
    // The size is taken before the "(" is appended, so it is the index of that "(". Capturing
    // groups inside a custom regexp don't pass through here and get no offset.
    out.group_offsets.push_back(result.size());
    result += '(';
  };
  for (const Part& part : part_list) {
    const std::string_view modifier = modifier_to_string(part.modifier);
    // 3.1: fixed text.
    if (part.type == PartType::fixed_text) {
      if (part.modifier == PartModifier::none) {
        result += escape_regexp_string(part.value);
      } else {
        // The group makes the modifier cover the whole text: "{ab}?" gives "(?:ab)?", whereas
        // "ab?" would make only the "b" optional.
        result += "(?:" + escape_regexp_string(part.value) + ")";
        result += modifier;
      }
      continue;
    }
    // 3.3-3.6
    out.name_list.push_back(part.name);
    std::string regexp_value = part.value;
    if (part.type == PartType::segment_wildcard) regexp_value = generate_segment_wildcard_regexp(options);
    else if (part.type == PartType::full_wildcard) regexp_value = full_wildcard_regexp_value;
    // 3.7: no prefix and no suffix.
    if (part.prefix.empty() && part.suffix.empty()) {
      if (part.modifier == PartModifier::none || part.modifier == PartModifier::optional) {
        open_group();
        result += regexp_value + ")";
        result += modifier;
      } else {
        // The repetition sits inside the capturing group, so that the capture spans all
        // iterations. With the modifier outside, it would keep only the last one.
        open_group();
        result += "(?:" + regexp_value + ")";
        result += modifier;
        result += ")";
      }
      continue;
    }
    // 3.8
    const std::string prefix = escape_regexp_string(part.prefix);
    const std::string suffix = escape_regexp_string(part.suffix);
    if (part.modifier == PartModifier::none || part.modifier == PartModifier::optional) {
      // The prefix and suffix share the outer group with the capture, so a "?" drops them
      // together: "/:id?" gives "(?:\/([^\/]+?))?". They stay outside the captured value.
      result += "(?:" + prefix;
      open_group();
      result += regexp_value + ")" + suffix + ")";
      result += modifier;
      continue;
    }
    // 3.9-3.12: a repeated group with a prefix or suffix between the repetitions.
    result += "(?:" + prefix;
    open_group();
    // One value comes first, then any number of suffix, prefix and value. With R for the wildcard,
    // "/:id+" gives "(?:\/((?:R)(?:\/(?:R))*))", which captures "a/b" from "/a/b": the separators
    // between values are in the capture, the outer prefix is not.
    result += "(?:" + regexp_value + ")(?:" + suffix + prefix + "(?:" + regexp_value + "))*)" + suffix + ")";
    // The expression so far demands one value, which is right for "+". For "*" the whole of it
    // becomes optional.
    if (part.modifier == PartModifier::zero_or_more) result += "?";
  }
  result += "$";
  return out;
}

std::string generate_pattern_string(const std::vector<Part>& part_list, const PatternOptions& options) {
  std::string result;
  for (std::size_t index = 0; index < part_list.size(); ++index) {
    const Part& part = part_list[index];
    const Part* previous_part = index > 0 ? &part_list[index - 1] : nullptr;
    const Part* next_part = index + 1 < part_list.size() ? &part_list[index + 1] : nullptr;
    // 3.4
    if (part.type == PartType::fixed_text) {
      if (part.modifier == PartModifier::none) {
        append_escaped_pattern_string(result, part.value);
      } else {
        // A modifier in pattern text needs a group to act on, so the text goes into braces.
        result += '{';
        append_escaped_pattern_string(result, part.value);
        result += '}';
        result += modifier_to_string(part.modifier);
      }
      continue;
    }
    // 3.5-3.8
    const bool custom_name = !starts_with_ascii_digit(part.name);
    // A suffix, or a prefix other than the prefix code point, can be written only inside braces.
    // Without them the parser would read it as separate fixed text.
    bool needs_grouping = !part.suffix.empty() || (!part.prefix.empty() && part.prefix != options.prefix_code_point);
    // A bare ":id" would run into what follows. Before the text "x" it would read as ":idx", hence
    // "{:id}x"; before an unnamed group, "(...)" would become its regexp or "*" its modifier. A
    // following named group starts with ":", which ends the name by itself.
    if (!needs_grouping && custom_name && part.type == PartType::segment_wildcard && part.modifier == PartModifier::none &&
        next_part && next_part->prefix.empty() && next_part->suffix.empty()) {
      if (next_part->type == PartType::fixed_text) {
        needs_grouping = !next_part->value.empty() && is_valid_name_code_point(first_code_point(next_part->value), false);
      } else {
        needs_grouping = starts_with_ascii_digit(next_part->name);
      }
    }
    // This part has no prefix, but the text before it ends in the prefix code point, which a new
    // parse would attach to the group. So "/{:id}" keeps its braces and does not turn into "/:id".
    if (!needs_grouping && part.prefix.empty() && previous_part && previous_part->type == PartType::fixed_text &&
        !previous_part->value.empty() && !options.prefix_code_point.empty() &&
        previous_part->value.ends_with(options.prefix_code_point)) {
      needs_grouping = true;
    }
    // 3.10-3.19
    if (needs_grouping) result += "{";
    append_escaped_pattern_string(result, part.prefix);
    // Numbers are not written out, since parsing numbers the unnamed groups again.
    if (custom_name) {
      result += ':';
      result += part.name;
    }
    // A named segment wildcard matches none of these branches because ":name" alone already means
    // it. An unnamed one has no short form and is spelled out as a regexp.
    if (part.type == PartType::regexp) {
      result += '(';
      result += part.value;
      result += ')';
    } else if (part.type == PartType::segment_wildcard && !custom_name) {
      result += '(';
      result += generate_segment_wildcard_regexp(options);
      result += ')';
    } else if (part.type == PartType::full_wildcard) {
      // The short "*" is used only where it can't be taken for a modifier. Right after a group
      // with no modifier, as in ":a(.*)", it would be read as ":a*", so the long form is kept
      // there.
      if (!custom_name && (!previous_part || previous_part->type == PartType::fixed_text ||
                           previous_part->modifier != PartModifier::none || needs_grouping || !part.prefix.empty())) {
        result += "*";
      } else {
        result += "(";
        result += full_wildcard_regexp_value;
        result += ")";
      }
    }
    // The backslash ends the name: the name "id" with the suffix "s" is written "{:id\s}", since
    // "{:ids}" would name the group "ids".
    if (part.type == PartType::segment_wildcard && custom_name && !part.suffix.empty() &&
        is_valid_name_code_point(first_code_point(part.suffix), false)) {
      result += "\\";
    }
    append_escaped_pattern_string(result, part.suffix);
    if (needs_grouping) result += "}";
    // Placed after the closing brace, so that the modifier applies to the prefix and suffix as
    // well.
    result += modifier_to_string(part.modifier);
  }
  return result;
}

std::string escape_regexp_string(std::string_view input) {
  std::string result;
  result.reserve(input.size() + 4);
  // Works on bytes: each character to escape is ASCII, so multi-byte sequences are copied
  // unchanged. "a.b" becomes "a\.b".
  for (const char c : input) {
    switch (c) {
      case '.': case '+': case '*': case '?': case '^': case '$': case '{': case '}':
      case '(': case ')': case '[': case ']': case '|': case '/': case '\\':
        result += '\\';
        break;
      default: break;
    }
    result += c;
  }
  return result;
}

void append_escaped_pattern_string(std::string& out, std::string_view input) {
  const auto needs_escape = [](char c) {
    switch (c) {
      case '+': case '*': case '?': case ':': case '{': case '}': case '(': case ')': case '\\': return true;
      default: return false;
    }
  };
  // Most texts have nothing to escape: one copy, no growth.
  std::size_t plain = 0;
  while (plain < input.size() && !needs_escape(input[plain])) ++plain;
  // The input "a:b*" copies "a" here, and the loop below continues from the ":" to append "\:b\*".
  // Text already in the output is kept.
  out.append(input.substr(0, plain));
  for (const char c : input.substr(plain)) {
    if (needs_escape(c)) out += '\\';
    out += c;
  }
}

std::string escape_pattern_string(std::string_view input) {
  std::string result;
  append_escaped_pattern_string(result, input);
  return result;
}

}  // namespace url_pattern::detail
