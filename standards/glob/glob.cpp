// Shell-style globs: a pattern is compiled into a short list of tokens, one state each, and
// matched by running all states at once over the text, so a match costs at most
// (text length) x (pattern length) steps and never backtracks.
#include "standards/glob/glob.h"

#include <algorithm>
#include <array>

#include <fmt/format.h>
#include <unicode/uchar.h>

#include "standards/base/utf8.h"

namespace glob {
namespace {

using detail::Range;
using detail::Token;
using detail::TokenKind;

// A byte that does not start a well-formed UTF-8 sequence stands for itself, as a value above
// every code point, so that such texts still match byte for byte.
constexpr char32_t invalid_byte_base = 0x110000;

// Decodes the character at `position` and moves past it.
char32_t next_character(std::string_view text, std::size_t& position) {
  const std::size_t start = position;
  const auto c = quillora::utf8::decode_next(text, position);
  return c ? *c : invalid_byte_base + static_cast<unsigned char>(text[start]);
}

std::vector<char32_t> decode(std::string_view text) {
  std::vector<char32_t> characters;
  characters.reserve(text.size());
  for (std::size_t position = 0; position < text.size();) characters.push_back(next_character(text, position));
  return characters;
}

// The character as UTF-8 for an error text, an invalid byte as "\xNN".
std::string show(char32_t c) {
  if (c >= invalid_byte_base) return fmt::format("\\x{:02X}", static_cast<unsigned>(c - invalid_byte_base));
  std::string text;
  quillora::utf8::append(text, c);
  return text;
}

char32_t fold(char32_t c) {
  if (c < 0x80) return c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c;
  if (c >= invalid_byte_base) return c;
  return static_cast<char32_t>(u_foldCase(static_cast<UChar32>(c), U_FOLD_CASE_DEFAULT));
}

bool is_special(char c) { return c == '*' || c == '?' || c == '[' || c == '\\'; }

std::unexpected<PatternError> error(std::size_t position, std::string reason) {
  return std::unexpected(PatternError{position, std::move(reason)});
}

// Compiles the set whose "[" is at `open` into a token and its ranges; gives the position after "]".
std::expected<std::size_t, PatternError> compile_set(const std::vector<char32_t>& characters, std::size_t open,
                                                     std::vector<Token>& tokens, std::vector<Range>& ranges) {
  const std::size_t size = characters.size();
  std::size_t j = open + 1;
  Token token{.kind = TokenKind::set, .set_begin = static_cast<std::uint32_t>(ranges.size())};
  if (j < size && characters[j] == '!') {
    token.negated = true;
    ++j;
  }
  // Reads one member character, "\" escaping the next one; false at the end of the pattern.
  const auto member = [&](char32_t& out) {
    if (j < size && characters[j] == '\\') ++j;
    if (j >= size) return false;
    out = characters[j++];
    return true;
  };
  // A "]" right after "[" or "[!" is a member.
  for (bool first = true; first || j >= size || characters[j] != ']'; first = false) {
    const std::size_t start = j;
    char32_t low = 0;
    if (!member(low)) return error(open, "\"[\" has no closing \"]\"");
    char32_t high = low;
    if (j + 1 < size && characters[j] == '-' && characters[j + 1] != ']') {
      ++j;
      if (!member(high)) return error(open, "\"[\" has no closing \"]\"");
      if (high < low) return error(start, fmt::format("range \"{}-{}\" is out of order", show(low), show(high)));
    }
    ranges.push_back({low, high});
  }
  token.set_end = static_cast<std::uint32_t>(ranges.size());
  tokens.push_back(token);
  return j + 1;
}

}  // namespace

std::expected<Pattern, PatternError> Pattern::compile(std::string_view text) {
  Pattern pattern;
  pattern.text_ = text;
  if (std::ranges::none_of(text, is_special)) {
    pattern.literal_ = true;
    return pattern;
  }

  const std::vector<char32_t> characters = decode(text);
  const std::size_t size = characters.size();
  auto& tokens = pattern.tokens_;
  auto& ranges = pattern.ranges_;
  // Whether the token list so far ends a path component (or is empty).
  auto at_component_start = [&] {
    return tokens.empty() || tokens.back().kind == TokenKind::components_inside ||
           (tokens.back().kind == TokenKind::literal && tokens.back().character == '/');
  };

  for (std::size_t i = 0; i < size;) {
    const char32_t c = characters[i];
    switch (c) {
      case '\\':
        if (i + 1 == size) return error(i, "\"\\\" at the end of the pattern escapes nothing");
        tokens.push_back({.kind = TokenKind::literal, .character = characters[i + 1]});
        i += 2;
        break;
      case '?':
        tokens.push_back({.kind = TokenKind::any});
        ++i;
        break;
      case '*': {
        std::size_t run = 1;
        while (i + run < size && characters[i + run] == '*') ++run;
        if (run > 2) return error(i + 2, "more than two \"*\" in a row");
        if (run == 1) {
          tokens.push_back({.kind = TokenKind::star});
          ++i;
          break;
        }
        const std::size_t after = i + 2;
        if (!at_component_start() || (after < size && characters[after] != '/')) {
          return error(i, "\"**\" must be a whole path component, between \"/\" or the ends of the pattern");
        }
        if (after == size) {
          tokens.push_back({.kind = TokenKind::rest});
          i = after;
        } else {
          tokens.push_back({.kind = TokenKind::components_start});
          tokens.push_back({.kind = TokenKind::components_inside});
          i = after + 1;
        }
        break;
      }
      case '[': {
        auto after = compile_set(characters, i, tokens, ranges);
        if (!after) return std::unexpected(after.error());
        i = *after;
        break;
      }
      default:
        tokens.push_back({.kind = TokenKind::literal, .character = c});
        ++i;
        break;
    }
  }
  return pattern;
}

bool Pattern::matches(std::string_view text, MatchOptions options) const {
  if (literal_) {
    if (options.case_sensitive) return text == text_;
    std::size_t a = 0;
    std::size_t b = 0;
    while (a < text.size() && b < text_.size()) {
      if (fold(next_character(text, a)) != fold(next_character(text_, b))) return false;
    }
    return a == text.size() && b == text_.size();
  }

  const auto in_set = [&](const Token& token, char32_t c) {
    const auto contains = [&](char32_t x) {
      return std::any_of(ranges_.begin() + token.set_begin, ranges_.begin() + token.set_end,
                         [&](const Range& range) { return range.first <= x && x <= range.last; });
    };
    bool found = contains(c);
    if (!found && !options.case_sensitive && c < invalid_byte_base) {
      const auto code = static_cast<UChar32>(c);
      found = contains(fold(c)) || contains(static_cast<char32_t>(u_tolower(code))) ||
              contains(static_cast<char32_t>(u_toupper(code)));
    }
    return found != token.negated;
  };

  // States 0..n-1 are the tokens, state n is the end of the pattern. `current` lists the states
  // active before a character and `next` those after it, each once: `stamp` holds the step in which a
  // state was last listed. Small patterns need no allocation.
  const std::size_t n = tokens_.size();
  constexpr std::size_t small = 32;
  std::array<std::size_t, 3 * small> local{};
  std::vector<std::size_t> heap;
  std::size_t* storage = local.data();
  if (n + 1 > small) {
    heap.resize(3 * (n + 1));
    storage = heap.data();
  }
  std::size_t* current = storage;
  std::size_t* next = storage + (n + 1);
  std::size_t* stamp = storage + 2 * (n + 1);
  std::fill(stamp, stamp + n + 1, 0);
  std::size_t current_size = 0;
  std::size_t next_size = 0;
  std::size_t step = 1;
  // Set once a state is listed from which every remaining text matches.
  bool accepts_rest = false;
  const bool wildcards_unrestricted = !options.require_literal_separator && !options.require_literal_leading_dot;

  // Lists `state` and the states reachable from it without reading: past a "*" or "**" that matches
  // nothing. Each state has at most one such successor, always further on. No wildcard may start at
  // a hidden "." (one that must be matched literally), so a "*" entered there cannot even match
  // nothing, as with dot files in a shell: "*.txt" does not match ".txt". "**/" may still stand
  // for no component, so "**/.x" matches ".x".
  const auto list = [&](std::size_t state, bool before_hidden_dot) {
    while (stamp[state] != step) {
      stamp[state] = step;
      next[next_size++] = state;
      if (state == n) return;
      std::size_t successor = 0;
      switch (tokens_[state].kind) {
        case TokenKind::star:
          if (wildcards_unrestricted && state + 1 == n) accepts_rest = true;
          if (before_hidden_dot) return;
          successor = state + 1;
          break;
        case TokenKind::rest:
          if (!options.require_literal_leading_dot) accepts_rest = true;
          successor = state + 1;
          break;
        case TokenKind::components_start:
          successor = state + 2;
          break;
        default:
          return;
      }
      state = successor;
    }
  };
  // Whether the character at `position` is a "." that must be matched literally.
  const auto hidden_dot_at = [&](std::size_t position, bool leading) {
    return options.require_literal_leading_dot && leading && position < text.size() && text[position] == '.';
  };

  list(0, hidden_dot_at(0, true));
  bool leading = true;  // at the start of the text or right after a "/"
  for (std::size_t position = 0; position < text.size();) {
    if (accepts_rest) return true;
    std::swap(current, next);
    current_size = next_size;
    next_size = 0;
    ++step;

    const char32_t c = next_character(text, position);
    const bool separator = c == '/';
    const bool hidden_dot = c == '.' && leading && options.require_literal_leading_dot;
    // Whether a wildcard ("?", "*", a set) may take this character.
    const bool wildcard_may_take = !(separator && options.require_literal_separator) && !hidden_dot;
    const bool before_hidden_dot = hidden_dot_at(position, separator);
    for (std::size_t k = 0; k < current_size; ++k) {
      const std::size_t i = current[k];
      if (i == n) continue;
      const Token& token = tokens_[i];
      std::size_t target = n + 1;  // none
      switch (token.kind) {
        case TokenKind::literal:
          if (token.character == c || (!options.case_sensitive && fold(token.character) == fold(c))) target = i + 1;
          break;
        case TokenKind::any:
          if (wildcard_may_take) target = i + 1;
          break;
        case TokenKind::set:
          if (wildcard_may_take && in_set(token, c)) target = i + 1;
          break;
        case TokenKind::star:
          // A "*" that has taken characters may end before a hidden "." even though it may not
          // start there, so its successor is listed here.
          if (wildcard_may_take) {
            target = i;
            if (before_hidden_dot) list(i + 1, before_hidden_dot);
          }
          break;
        case TokenKind::components_start:
          if (!hidden_dot) target = separator ? i : i + 1;
          break;
        case TokenKind::components_inside:
          target = separator ? i - 1 : i;
          break;
        case TokenKind::rest:
          if (!hidden_dot) target = i;
          break;
      }
      if (target <= n) list(target, before_hidden_dot);
    }
    if (next_size == 0) return false;
    leading = separator;
  }
  return accepts_rest || stamp[n] == step;
}

}  // namespace glob
