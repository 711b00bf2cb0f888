// https://tc39.es/ecma262/#sec-patterns: the pattern grammar with the "v" flag, into the node
// tree of regex_program.h.
#include <algorithm>
#include <cctype>
#include <optional>
#include <string>

#include <unicode/uchar.h>

#include "standards/url_pattern/regex.h"
#include "standards/url_pattern/regex_program.h"
#include "standards/url_pattern/unicode.h"

namespace url_pattern::detail {
namespace {

// Bounds the recursion of groups and classes alike. A class starts at the depth of the group
// around it, so the two kinds of nesting share this one limit; depth 256 still parses and 257 is
// refused.
constexpr std::size_t max_nesting = 256;

bool is_syntax_character(char32_t c) { return std::u32string_view(U"^$\\.*+?()[]{}|").find(c) != std::u32string_view::npos; }
bool is_class_set_syntax_character(char32_t c) { return std::u32string_view(U"()[]{}/-\\|").find(c) != std::u32string_view::npos; }
bool is_class_set_reserved_punctuator(char32_t c) { return std::u32string_view(U"&-!#%,:;<=>@`~").find(c) != std::u32string_view::npos; }
// Only a doubled occurrence of one of these is refused in a class, so "[!]" is accepted and "[!!]"
// is an error.
bool is_class_set_reserved_double_punctuator_character(char32_t c) {
  return std::u32string_view(U"&!#$%*+,.:;<=>?@^`~").find(c) != std::u32string_view::npos;
}
bool is_decimal_digit(char32_t c) { return c >= '0' && c <= '9'; }
// Returns -1 for anything that is not a hex digit, including the value peek() gives past the end,
// so callers need no separate end check.
int hex_value(char32_t c) {
  if (c >= '0' && c <= '9') return static_cast<int>(c - '0');
  if (c >= 'a' && c <= 'f') return static_cast<int>(c - 'a' + 10);
  if (c >= 'A' && c <= 'F') return static_cast<int>(c - 'A' + 10);
  return -1;
}

// Recursive descent over decoded code points: disjunction, alternative, term, atom, and back to
// disjunction for a group body. Each parse method starts at position_, advances it past what it
// read, and returns the index of a node in program_.nodes or an error that ends the parse.
// Character classes are evaluated to code point sets while they are read, so no class operator
// reaches the tree. An instance serves one run(), which moves the program out.
class Parser {
 public:
  // decode_utf8 advances i past the bytes it read. offsets_ gets one entry more than input_, so a
  // position at the end still maps to a byte offset: "é(" gives offsets 0, 2 and 3.
  Parser(std::string_view pattern, bool ignore_case) {
    for (std::size_t i = 0; i < pattern.size();) {
      offsets_.push_back(i);
      input_.push_back(decode_utf8(pattern, i));
    }
    offsets_.push_back(pattern.size());
    // Must be set before parsing begins, since character_node, maybe_fold and complement read it
    // while nodes and sets are being built.
    program_.ignore_case = ignore_case;
  }

  // At depth 0 nothing consumes a ")", so input left over after the top disjunction means a ")"
  // without its "(". Backreferences are resolved only after the whole pattern is read, because a
  // reference may stand before the group it names.
  quillora::Result<RegexProgram> run() {
    auto root = parse_disjunction(0);
    if (!root) return std::unexpected(root.error());
    if (position_ < input_.size()) return error(input_[position_] == ')' ? "unmatched \")\"" : "unexpected character");
    program_.root = *root;
    program_.group_count = group_count_;
    if (auto resolved = resolve_backreferences(); !resolved) return std::unexpected(resolved.error());
    // Only a "^" that leads the whole pattern counts. "^a" sets the flag; "^a|b" has an
    // alternation at its root and "(?:^a)" a group, so both leave it false.
    const Node& first = program_.nodes[program_.root];
    program_.anchored_at_start =
        first.op == Op::line_start ||
        (first.op == Op::sequence && !first.children.empty() && program_.nodes[first.children[0]].op == Op::line_start);
    return std::move(program_);
  }

 private:
  using NodeResult = quillora::Result<std::size_t>;

  // Reports the byte offset of the current position, so where position_ stands at the call decides
  // what the message points at.
  std::unexpected<quillora::Error> error(std::string_view reason) const {
    return quillora::fail("{} at offset {} of the regular expression", reason, offsets_[std::min(position_, input_.size())]);
  }

  bool at_end() const { return position_ >= input_.size(); }
  // Past the end this gives 0xFFFFFFFF, which is no code point and equals no character tested for.
  // A test with != therefore succeeds at the end of input.
  char32_t peek(std::size_t ahead = 0) const {
    return position_ + ahead < input_.size() ? input_[position_ + ahead] : char32_t{0xFFFFFFFF};
  }
  bool eat(char32_t c) {
    if (peek() != c) return false;
    ++position_;
    return true;
  }

  // Nodes refer to each other by index because push_back may move the vector's storage. For the
  // same reason a Node& must not be held across a call that can add nodes.
  std::size_t add(Node node) {
    program_.nodes.push_back(std::move(node));
    return program_.nodes.size() - 1;
  }
  std::size_t add_set(CodePointSet set) {
    program_.sets.push_back(std::move(set));
    return program_.sets.size() - 1;
  }

  // https://tc39.es/ecma262/#prod-Disjunction
  NodeResult parse_disjunction(std::size_t depth) {
    if (depth > max_nesting) return error("groups nested too deeply");
    Node alternation{.op = Op::alternation};
    while (true) {
      auto alternative = parse_alternative(depth);
      if (!alternative) return alternative;
      alternation.children.push_back(*alternative);
      if (!eat('|')) break;
    }
    // A lone alternative is returned as it is, so an alternation node has at least two children.
    // In "a|" the second one is an empty sequence.
    if (alternation.children.size() == 1) return alternation.children[0];
    return add(std::move(alternation));
  }

  // https://tc39.es/ecma262/#prod-Alternative
  NodeResult parse_alternative(std::size_t depth) {
    Node sequence{.op = Op::sequence};
    // Stops in front of "|" and ")" without consuming them: parse_disjunction takes the "|",
    // parse_group the ")".
    while (!at_end() && peek() != '|' && peek() != ')') {
      auto term = parse_term(depth);
      if (!term) return term;
      // Characters in a row become one literal, matched at once.
      Node& node = program_.nodes[*term];
      // The merge comes after parse_term has consumed any quantifier, so in "ab*" the "b" is
      // already inside a repeat node and stays apart from "a". For "abc" the node of "a" turns
      // into the literal "a", then grows to "ab" and "abc"; the nodes of "b" and "c" stay in the
      // vector with nothing pointing to them.
      if (node.op == Op::character && !sequence.children.empty()) {
        Node& previous = program_.nodes[sequence.children.back()];
        if (previous.op == Op::character || previous.op == Op::literal) {
          if (previous.op == Op::character) {
            previous.op = Op::literal;
            previous.text = std::u32string(1, previous.character);
          }
          previous.text += node.character;
          continue;
        }
      }
      sequence.children.push_back(*term);
    }
    if (sequence.children.size() == 1) return sequence.children[0];
    return add(std::move(sequence));
  }

  // https://tc39.es/ecma262/#prod-Term
  NodeResult parse_term(std::size_t depth) {
    // Taken before the atom is parsed, so that the groups opened inside it can be told from
    // earlier ones.
    const std::size_t groups_before = group_count_;
    // The atom parser clears this for assertions such as "^", "\b" and lookarounds, which take no
    // quantifier here.
    bool quantifiable = true;
    auto atom = parse_atom_or_assertion(depth, quantifiable);
    if (!atom) return atom;
    const char32_t c = peek();
    if (c != '*' && c != '+' && c != '?' && c != '{') return atom;
    if (!quantifiable) return error("nothing to repeat");
    // https://tc39.es/ecma262/#prod-Quantifier
    Node repeat{.op = Op::repeat};
    ++position_;
    if (c == '*') {
      repeat.min = 0, repeat.max = unbounded;
    } else if (c == '+') {
      repeat.min = 1, repeat.max = unbounded;
    } else if (c == '?') {
      repeat.min = 0, repeat.max = 1;
    } else {
      // "{3}" sets both bounds to 3, "{3,}" leaves the upper one unbounded and "{2,5}" sets each.
      // A "{" that does not begin a complete quantifier is an error, never a literal brace.
      auto min = parse_decimal();
      if (!min) return error("incomplete quantifier");
      repeat.min = repeat.max = *min;
      if (eat(',')) {
        if (peek() == '}') {
          repeat.max = unbounded;
        } else if (auto max = parse_decimal()) {
          repeat.max = *max;
        } else {
          return error("incomplete quantifier");
        }
      }
      if (!eat('}')) return error("incomplete quantifier");
      if (repeat.min > repeat.max) return error("numbers out of order in quantifier");
    }
    repeat.lazy = eat('?');
    // Half-open range of the capturing groups inside the repeated atom. In "(a)(?:(b)(c))*"
    // groups_before is 1 and group_count_ is 3 by now, giving [2, 4). With no groups inside, both
    // ends are equal.
    repeat.first_group = groups_before + 1;
    repeat.end_group = group_count_ + 1;
    repeat.children.push_back(*atom);
    return add(std::move(repeat));
  }

  // Digits of a quantifier; values past 2^32 - 2 are clamped, as no input is that long.
  std::optional<std::uint32_t> parse_decimal() {
    if (!is_decimal_digit(peek())) return std::nullopt;
    std::uint64_t value = 0;
    while (is_decimal_digit(peek())) {
      // Clamping at each digit keeps the product within 64 bits however many digits follow, and
      // stays below unbounded so that a huge finite count is not taken for "no limit".
      value = std::min<std::uint64_t>(value * 10 + (input_[position_++] - '0'), unbounded - 2);
    }
    return static_cast<std::uint32_t>(value);
  }

  // Reads one atom without its quantifier. "|" and ")" do not arrive here, as parse_alternative
  // stops before them.
  NodeResult parse_atom_or_assertion(std::size_t depth, bool& quantifiable) {
    const char32_t c = peek();
    switch (c) {
      case '^': ++position_; quantifiable = false; return add(Node{.op = Op::line_start});
      case '$': ++position_; quantifiable = false; return add(Node{.op = Op::line_end});
      case '.': ++position_; return add(Node{.op = Op::any});
      case '(': return parse_group(depth, quantifiable);
      case '[': {
        ++position_;
        auto set = parse_class_contents(depth);
        if (!set) return std::unexpected(set.error());
        return add(Node{.op = Op::set, .set = add_set(std::move(*set))});
      }
      case '\\': return parse_atom_escape(quantifiable);
      case '*': case '+': case '?': return error("nothing to repeat");
      case '{': return error("lone quantifier brackets");
      case '}': case ']': return error("lone quantifier brackets");
      default: ++position_; return character_node(c);
    }
  }

  std::size_t character_node(char32_t c) {
    // Under ignore_case the folded character is stored, so literals merged from these nodes are
    // folded as well: "K" is kept as "k".
    return add(Node{.op = Op::character, .character = program_.ignore_case ? simple_case_fold(c) : c});
  }

  NodeResult parse_group(std::size_t depth, bool& quantifiable) {
    // Saved before the "(" is consumed, because group_at identifies a group by the byte offset of
    // its parenthesis.
    const std::size_t open_offset = offsets_[position_];
    ++position_;
    Node node{.op = Op::group};
    if (eat('?')) {
      // "(?:" takes no group number, so the branch has nothing to set.
      if (eat(':')) {
      } else if (eat('=')) {
        node.op = Op::lookahead, quantifiable = false;
      } else if (eat('!')) {
        node.op = Op::lookahead, node.negate = true, quantifiable = false;
      } else if (peek() == '<' && (peek(1) == '=' || peek(1) == '!')) {
        // "(?<=" and "(?<!" have to be recognised before the plain "(?<" below, which would read
        // the "=" or "!" as the start of a group name.
        node.op = Op::lookbehind, node.negate = peek(1) == '!', quantifiable = false;
        position_ += 2;
      } else if (eat('<')) {
        auto name = parse_group_name();
        if (!name) return std::unexpected(name.error());
        // A name may be defined once in the whole pattern, also across alternatives:
        // "(?<y>a)|(?<y>b)" is refused.
        if (std::ranges::find(group_names_, *name, &std::pair<std::string, std::size_t>::first) != group_names_.end()) {
          return error("duplicate capture group name");
        }
        // The number is taken before the body is parsed, so groups count by their opening
        // parenthesis: in "((a)b)" the outer group is 1 and the inner one 2.
        node.group = new_group(open_offset);
        group_names_.emplace_back(std::move(*name), node.group);
      } else {
        return error("invalid group");
      }
    } else {
      node.group = new_group(open_offset);
    }
    auto body = parse_disjunction(depth + 1);
    if (!body) return body;
    if (!eat(')')) return error("unterminated group");
    node.children.push_back(*body);
    return add(std::move(node));
  }

  // Keeps group_offsets and group_count_ in step: the offset of group n is entry n - 1.
  std::size_t new_group(std::size_t open_offset) {
    program_.group_offsets.push_back(open_offset);
    return ++group_count_;
  }

  // https://tc39.es/ecma262/#prod-GroupName, after "<".
  quillora::Result<std::string> parse_group_name() {
    // The first character must be "$", "_" or ID_Start; later ones may also be ID_Continue or the
    // two joiners U+200C and U+200D. The closing ">" is consumed, and an empty name is an error,
    // which lets an empty string mark a numbered reference in Backreference.
    std::string name;
    while (!at_end() && peek() != '>') {
      const char32_t c = input_[position_];
      const bool valid = c == '$' || c == '_' ||
                         (name.empty() ? u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_ID_START)
                                       : (c == 0x200C || c == 0x200D ||
                                          u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_ID_CONTINUE)));
      if (!valid) return error("invalid capture group name");
      append_utf8(name, c);
      ++position_;
    }
    if (name.empty() || !eat('>')) return error("invalid capture group name");
    return name;
  }

  // https://tc39.es/ecma262/#prod-AtomEscape, at "\".
  NodeResult parse_atom_escape(bool& quantifiable) {
    ++position_;
    if (at_end()) return error("\\ at end of pattern");
    const char32_t c = peek();
    // Outside a class "\b" is an assertion, so it is handled before parse_character_escape, which
    // accepts "b" only inside a class.
    if (c == 'b' || c == 'B') {
      ++position_;
      quantifiable = false;
      return add(Node{.op = Op::word_boundary, .negate = c == 'B'});
    }
    if (c >= '1' && c <= '9') {
      // All digits that follow belong to the number: "\10" means group 10, not group 1 and then
      // "0". The clamp keeps a long run of digits from overflowing; resolve_backreferences checks
      // the number against the group count.
      std::size_t number = 0;
      while (is_decimal_digit(peek())) number = std::min<std::size_t>(number * 10 + (input_[position_++] - '0'), 1u << 20);
      backreferences_.push_back({add(Node{.op = Op::backreference, .group = number}), "", offsets_[position_]});
      return backreferences_.back().node;
    }
    if (c == 'k') {
      ++position_;
      if (!eat('<')) return error("invalid named reference");
      auto name = parse_group_name();
      if (!name) return std::unexpected(name.error());
      // The group stays unset here and is filled in from the name by resolve_backreferences. The
      // recorded offset lies just past the reference.
      backreferences_.push_back({add(Node{.op = Op::backreference}), std::move(*name), offsets_[position_]});
      return backreferences_.back().node;
    }
    if (auto set = parse_character_class_escape()) {
      if (!*set) return std::unexpected(set->error());
      return add(Node{.op = Op::set, .set = add_set(std::move(**set))});
    }
    auto character = parse_character_escape(false);
    if (!character) return std::unexpected(character.error());
    return character_node(*character);
  }

  // https://tc39.es/ecma262/#prod-CharacterClassEscape, after "\": nullopt when it is none.
  std::optional<quillora::Result<CodePointSet>> parse_character_class_escape() {
    // Only peeks, so that on nullopt the position is unchanged and parse_character_escape can read
    // the same character.
    const char32_t c = peek();
    std::optional<CodePointSet> set;
    switch (c) {
      case 'd': case 'D': set = digit_set(); break;
      case 's': case 'S': set = white_space_set(); break;
      case 'w': case 'W': set = word_set(); break;
      case 'p': case 'P': {
        ++position_;
        if (!eat('{')) return error("invalid property name");
        std::string expression;
        while (!at_end() && peek() != '}') {
          // The e < 0x80 test must come first, because std::isalnum is undefined for values
          // outside the range of unsigned char.
          const char32_t e = input_[position_++];
          if (!(e == '_' || e == '=' || (e < 0x80 && std::isalnum(static_cast<int>(e))))) return error("invalid property name");
          expression += static_cast<char>(e);
        }
        if (!eat('}')) return error("invalid property name");
        set = property_set(expression);
        // An empty set is the sign of an unknown property, so an expression that yields no code
        // points is refused too.
        if (set->empty()) return error("invalid property name");
        --position_;  // back on the "}" for the common step below
        break;
      }
      default: return std::nullopt;
    }
    ++position_;
    // \W under "vi" is computed on the folded set, as every complement is.
    CodePointSet result = maybe_fold(std::move(*set));
    if (c == 'D' || c == 'S' || c == 'W' || c == 'P') result = complement(result);
    return result;
  }

  CodePointSet maybe_fold(CodePointSet set) const {
    // std::move on the parameter avoids a copy, which the conditional expression would otherwise
    // make.
    return program_.ignore_case ? simple_case_folded(set) : std::move(set);
  }
  // https://tc39.es/ecma262/#sec-charactercomplement
  CodePointSet complement(const CodePointSet& set) const {
    // Under ignore_case sets hold folded characters only, so the complement is taken within the
    // code points that fold to themselves. "[^a]" then does not contain "A", which a plain
    // complement would add. The argument must already be folded.
    return program_.ignore_case ? case_fold_fixed_points().subtracted(set) : set.complemented();
  }

  // https://tc39.es/ecma262/#prod-CharacterEscape, after "\". In a class, "-" and the reserved
  // punctuators may be escaped too, and "\b" is U+0008.
  quillora::Result<char32_t> parse_character_escape(bool in_class) {
    if (at_end()) return error("\\ at end of pattern");
    // The character is consumed at once; the failing path at the end steps back so that its error
    // points at that character.
    const char32_t c = input_[position_++];
    switch (c) {
      case 'f': return U'\f';
      case 'n': return U'\n';
      case 'r': return U'\r';
      case 't': return U'\t';
      case 'v': return U'\v';
      case 'c': {
        const char32_t letter = peek();
        if ((letter >= 'a' && letter <= 'z') || (letter >= 'A' && letter <= 'Z')) {
          ++position_;
          // Both cases give the same control character: "J" is 74 and "j" is 106, and each leaves
          // 10, U+000A.
          return letter % 32;
        }
        return error("invalid escape");
      }
      case '0':
        // "\0" stands for U+0000 only when no digit follows, so "\01" is an error and not an octal
        // escape.
        if (is_decimal_digit(peek())) return error("invalid decimal escape");
        return U'\0';
      case 'x': {
        // Exactly two digits are read: "\x41" gives 4 * 16 + 1 = 65, "A". A pattern that ends
        // after one digit fails here, as the second lookup yields -1.
        const int high = hex_value(peek()), low = hex_value(peek(1));
        if (high < 0 || low < 0) return error("invalid escape");
        position_ += 2;
        return static_cast<char32_t>(high * 16 + low);
      }
      case 'u': return parse_unicode_escape();
      case 'b':
        if (in_class) return U'\b';
        break;
      default: break;
    }
    // Escaping a character that needs no escape is an error: "\." and "\/" are accepted, "\a" is
    // not.
    if (is_syntax_character(c) || c == '/') return c;
    if (in_class && is_class_set_reserved_punctuator(c)) return c;
    --position_;
    return error("invalid escape");
  }

  // https://tc39.es/ecma262/#prod-RegExpUnicodeEscapeSequence, after "\u".
  quillora::Result<char32_t> parse_unicode_escape() {
    if (eat('{')) {
      // The range check runs after every digit, so value is at most 0x10FFFF before it is
      // multiplied by 16 and cannot overflow 32 bits. Leading zeros are allowed in any number.
      std::uint32_t value = 0;
      std::size_t digits = 0;
      while (hex_value(peek()) >= 0) {
        value = value * 16 + static_cast<std::uint32_t>(hex_value(input_[position_++]));
        ++digits;
        if (value > 0x10FFFF) return error("invalid Unicode escape");
      }
      if (digits == 0 || !eat('}')) return error("invalid Unicode escape");
      return static_cast<char32_t>(value);
    }
    // Advances position_ only when all four digits are there, so a failed try consumes nothing.
    const auto four_hex_digits = [&]() -> std::optional<char32_t> {
      char32_t value = 0;
      for (std::size_t i = 0; i < 4; ++i) {
        const int digit = hex_value(peek(i));
        if (digit < 0) return std::nullopt;
        value = value * 16 + static_cast<char32_t>(digit);
      }
      position_ += 4;
      return value;
    };
    const auto lead = four_hex_digits();
    if (!lead) return error("invalid Unicode escape");
    // A surrogate pair written as two escapes is one code point.
    if (*lead >= 0xD800 && *lead <= 0xDBFF && peek() == '\\' && peek(1) == 'u') {
      const std::size_t saved = position_;
      position_ += 2;
      if (const auto trail = four_hex_digits(); trail && *trail >= 0xDC00 && *trail <= 0xDFFF) {
        return 0x10000 + ((*lead - 0xD800) << 10) + (*trail - 0xDC00);
      }
      // The second escape is no trail surrogate, so it is given back to be parsed on its own, and
      // the lead is returned as a lone surrogate.
      position_ = saved;
    }
    return *lead;
  }

  // https://tc39.es/ecma262/#prod-ClassContents with the "v" flag, after "[". Reads through "]".
  quillora::Result<CodePointSet> parse_class_contents(std::size_t depth) {
    if (depth > max_nesting) return error("classes nested too deeply");
    // Only a "^" directly after "[" negates. The complement is applied at the very end, to the
    // result of all unions and operators.
    const bool negated = eat('^');
    // Empty until the first operand is read, which is not the same as holding an empty set:
    // "[&&a]" is refused for lack of a left operand.
    std::optional<CodePointSet> result;
    // The first operand of "&&" or "--" must stand alone (no range, no union before it).
    enum class Kind { unknown, union_, intersection, subtraction } kind = Kind::unknown;
    // True while the class holds one operand that is not a range. "[a-z&&b]" is refused for that
    // reason, while "[[a-z]&&b]" is accepted.
    bool single_operand = false;
    while (true) {
      if (at_end()) return error("unterminated character class");
      if (eat(']')) break;
      // Operators of ClassIntersection and ClassSubtraction.
      if ((peek() == '&' && peek(1) == '&') || (peek() == '-' && peek(1) == '-')) {
        const Kind wanted = peek() == '&' ? Kind::intersection : Kind::subtraction;
        // One class keeps to one operator: "[a--b--c]" is evaluated from left to right, while
        // "[a&&b--c]" and "[ab&&c]" are errors. Mixing them takes nested classes.
        if (!result || (kind == Kind::unknown && !single_operand) || kind == Kind::union_ ||
            (kind != Kind::unknown && kind != wanted)) {
          return error("invalid set operation");
        }
        position_ += 2;
        if (wanted == Kind::intersection && peek() == '&') return error("invalid set operation");
        auto operand = parse_class_set_operand(depth);
        if (!operand) return std::unexpected(operand.error());
        const CodePointSet right =
            operand->set ? std::move(*operand->set) : maybe_fold(CodePointSet::of(operand->character, operand->character));
        kind = wanted;
        result = wanted == Kind::intersection ? result->intersected(right) : result->subtracted(right);
        continue;
      }
      // After an operator has been used, only the same operator or "]" may follow an operand, so
      // "[[a-z]&&[aeiou]x]" fails here.
      if (kind == Kind::intersection || kind == Kind::subtraction) return error("invalid set operation");
      auto operand = parse_class_set_operand(depth);
      if (!operand) return std::unexpected(operand.error());
      CodePointSet piece;
      // Must be read before result is updated below; it is true only for the first piece.
      single_operand = !result;
      if (operand->set) {
        piece = std::move(*operand->set);
      } else if (peek() == '-' && peek(1) != '-') {
        // https://tc39.es/ecma262/#prod-ClassSetRange
        ++position_;
        // In "[a-]" this call meets the "]" and fails, so a literal "-" has to be escaped in a
        // class.
        auto last = parse_class_set_operand(depth);
        if (!last) return std::unexpected(last.error());
        if (last->set) return error("invalid character class range");
        // Compared as written, before folding: "[Z-a]" is in order (0x5A to 0x61) even under
        // ignore_case, where the folded ends would be "z" and "a".
        if (last->character < operand->character) return error("range out of order in character class");
        piece = maybe_fold(CodePointSet::of(operand->character, last->character));
        single_operand = false;
      } else {
        piece = maybe_fold(CodePointSet::of(operand->character, operand->character));
      }
      // A second piece turns the class into a union, which rules out "&&" and "--" from there on.
      if (kind == Kind::unknown && result) kind = Kind::union_;
      result = result ? result->united(piece) : std::move(piece);
    }
    // "[]" yields the empty set, and "[^]" therefore its complement.
    CodePointSet set = result ? std::move(*result) : CodePointSet();
    return negated ? complement(set) : set;
  }

  // https://tc39.es/ecma262/#prod-ClassSetOperand: a set (nested class, class escape), or a lone
  // character whose set the caller makes (it may begin a range).
  struct Operand {
    // When this is present, character carries no meaning.
    std::optional<CodePointSet> set;
    char32_t character = 0;
  };
  // Reads one operand for parse_class_contents, which recurses through here for a nested class;
  // only that step raises the depth.
  quillora::Result<Operand> parse_class_set_operand(std::size_t depth) {
    if (at_end()) return error("unterminated character class");
    const char32_t c = peek();
    if (c == '[') {
      ++position_;
      auto nested = parse_class_contents(depth + 1);
      if (!nested) return std::unexpected(nested.error());
      return Operand{std::move(*nested), 0};
    }
    if (c == '\\') {
      ++position_;
      if (peek() == 'q') return error("class string disjunctions are not supported");
      if (auto set = parse_character_class_escape()) {
        if (!*set) return std::unexpected(set->error());
        return Operand{std::move(**set), 0};
      }
      auto character = parse_character_escape(true);
      if (!character) return std::unexpected(character.error());
      return Operand{std::nullopt, *character};
    }
    if (is_class_set_syntax_character(c)) return error("character must be escaped in a character class");
    if (is_class_set_reserved_double_punctuator_character(c) && peek(1) == c) {
      return error("reserved double punctuator in a character class");
    }
    ++position_;
    return Operand{std::nullopt, c};
  }

  // Fills in the group of each named reference and checks the numbered ones. Forward references
  // such as "\k<n>(?<n>a)" work because all groups are known by now; "(a)\2" is refused.
  quillora::Result<void> resolve_backreferences() {
    for (const auto& reference : backreferences_) {
      Node& node = program_.nodes[reference.node];
      if (!reference.name.empty()) {
        const auto it = std::ranges::find(group_names_, reference.name, &std::pair<std::string, std::size_t>::first);
        if (it == group_names_.end()) return quillora::fail("invalid named capture referenced at offset {}", reference.offset);
        node.group = it->second;
      } else if (node.group > group_count_) {
        return quillora::fail("invalid backreference at offset {}", reference.offset);
      }
    }
    return {};
  }

  struct Backreference {
    std::size_t node;
    // Empty for a numbered reference, whose group is already in the node.
    std::string name;
    std::size_t offset;
  };

  std::u32string input_;
  std::vector<std::size_t> offsets_;  // byte offset of each code point, and the length at the end
  // Counts code points, not bytes; offsets_ translates it for errors and group offsets.
  std::size_t position_ = 0;
  std::size_t group_count_ = 0;
  std::vector<std::pair<std::string, std::size_t>> group_names_;
  std::vector<Backreference> backreferences_;
  RegexProgram program_;
};

}  // namespace

// The program is moved into shared const storage, so copies of the Regex refer to the same one. On
// a parse error no Regex is made and the parser's message is passed on.
quillora::Result<Regex> Regex::compile(std::string_view pattern, bool ignore_case) {
  auto program = Parser(pattern, ignore_case).run();
  if (!program) return std::unexpected(program.error());
  Regex regex;
  regex.program_ = std::make_shared<const RegexProgram>(std::move(*program));
  return regex;
}

}  // namespace url_pattern::detail
