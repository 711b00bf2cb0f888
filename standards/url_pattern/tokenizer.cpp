/*
 * Cuts a UTF-8 pattern text into tokens whose values are views of the input. Two byte offsets
 * carry the state: index_ is where the next token starts, and next_index_ is where the last
 * decoded code point ended. The main loop decodes one code point at index_ and chooses a token
 * from it; add_token then moves index_ on, which is what makes the loop advance. Names and
 * parenthesized expressions scan ahead with positions of their own and commit at the end.
 * Malformed input goes to tokenizing_error, which stops the run or adds a token, as the policy
 * says.
 */
#include "standards/url_pattern/tokenizer.h"

#include <unicode/uchar.h>

#include "standards/url_pattern/unicode.h"

namespace url_pattern::detail {
namespace {

// https://urlpattern.spec.whatwg.org/#tokenizer
class Tokenizer {
 public:
  Tokenizer(std::string_view input, TokenizePolicy policy) : input_(input), policy_(policy) {}

  // https://urlpattern.spec.whatwg.org/#tokenize
  quillora::Result<std::vector<Token>> run() {
    // Each token but the end one covers at least one byte, so this bound is enough: "abc" gives
    // three characters and the end.
    token_list_.reserve(input_.size() + 1);
    // 2. While tokenizer's index is less than input's length:
    while (index_ < input_.size()) {
      const char32_t c = seek_and_get_next_code_point(index_);
      if (c == '*') {
        add_token_with_default_position_and_length(TokenType::asterisk);
      } else if (c == '+' || c == '?') {
        add_token_with_default_position_and_length(TokenType::other_modifier);
      } else if (c == '\\') {
        // 2.4: an escape needs a code point after it.
        if (next_index_ == input_.size()) {
          // With a lenient policy the lone backslash is now a token and index_ is at the end;
          // going on would decode past the input.
          if (auto error = tokenizing_error(next_index_, index_); !error) return std::unexpected(error.error());
          continue;
        }
        const std::size_t escaped_index = next_index_;
        // The token's index stays at the backslash while its value starts after it: "\:" at 0
        // gives index 0 and value ":".
        get_next_code_point();
        add_token_with_default_length(TokenType::escaped_character, next_index_, escaped_index);
      } else if (c == '{') {
        add_token_with_default_position_and_length(TokenType::open);
      } else if (c == '}') {
        add_token_with_default_position_and_length(TokenType::close);
      } else if (c == ':') {
        if (auto result = tokenize_name(); !result) return std::unexpected(result.error());
      } else if (c == '(') {
        if (auto result = tokenize_regexp(); !result) return std::unexpected(result.error());
      } else {
        add_token_with_default_position_and_length(TokenType::character);
      }
    }
    // 3. The end token.
    add_token_with_default_length(TokenType::end, index_, index_);
    return std::move(token_list_);
  }

 private:
  // 2.7: ":" followed by a name.
  quillora::Result<void> tokenize_name() {
    std::size_t name_position = next_index_;
    const std::size_t name_start = name_position;
    while (name_position < input_.size()) {
      const char32_t c = seek_and_get_next_code_point(name_position);
      // The code point that ends the name is not consumed. In ":id/" the scan stops at 3, giving
      // the value "id", and the main loop resumes at "/".
      if (!is_valid_name_code_point(c, name_position == name_start)) break;
      name_position = next_index_;
    }
    // For ":8080" no name starts, so leniently ":" alone becomes invalid and the digits are read
    // again as characters.
    if (name_position <= name_start) return tokenizing_error(name_start, index_);
    add_token_with_default_length(TokenType::name, name_position, name_start);
    return {};
  }

  // 2.8: a parenthesized regular expression, whose nested groups must all start with "?".
  quillora::Result<void> tokenize_regexp() {
    std::size_t depth = 1;
    std::size_t regexp_position = next_index_;
    const std::size_t regexp_start = regexp_position;
    while (regexp_position < input_.size()) {
      const char32_t c = seek_and_get_next_code_point(regexp_position);
      if (!is_ascii(c)) return tokenizing_error(regexp_start, index_);
      // Only nested groups may open with "?": "(?:a)" fails here, while "((?:a)b)" passes.
      if (regexp_position == regexp_start && c == '?') return tokenizing_error(regexp_start, index_);
      if (c == '\\') {
        if (regexp_position == input_.size() - 1) return tokenizing_error(regexp_start, index_);
        if (!is_ascii(get_next_code_point())) return tokenizing_error(regexp_start, index_);
        // Skipping the escaped code point keeps "\(" and "\)" out of the depth count.
        regexp_position = next_index_;
        continue;
      }
      if (c == ')') {
        if (--depth == 0) {
          regexp_position = next_index_;
          break;
        }
      } else if (c == '(') {
        ++depth;
        if (regexp_position == input_.size() - 1) return tokenizing_error(regexp_start, index_);
        const std::size_t temporary_position = next_index_;
        if (get_next_code_point() != '?') return tokenizing_error(regexp_start, index_);
        // The look at "?" is undone, so the loop reads it as an ordinary code point next.
        next_index_ = temporary_position;
      }
      regexp_position = next_index_;
    }
    if (depth != 0) return tokenizing_error(regexp_start, index_);
    // The position is past the closing ")", which the value leaves out: "(\d+)" at 0 has start 1
    // and position 5, so length 3.
    const std::size_t regexp_length = regexp_position - regexp_start - 1;
    if (regexp_length == 0) return tokenizing_error(regexp_start, index_);
    add_token(TokenType::regexp, regexp_position, regexp_start, regexp_length);
    return {};
  }

  // https://urlpattern.spec.whatwg.org/#get-the-next-code-point
  char32_t get_next_code_point() { return decode_utf8(input_, next_index_); }

  // https://urlpattern.spec.whatwg.org/#seek-and-get-the-next-code-point
  char32_t seek_and_get_next_code_point(std::size_t index) {
    next_index_ = index;
    return get_next_code_point();
  }

  // https://urlpattern.spec.whatwg.org/#add-a-token
  void add_token(TokenType type, std::size_t next_position, std::size_t value_position, std::size_t value_length) {
    // The token must take index_ before the next line moves it.
    token_list_.push_back(Token{type, index_, input_.substr(value_position, value_length)});
    index_ = next_position;
  }

  // https://urlpattern.spec.whatwg.org/#add-a-token-with-default-length
  void add_token_with_default_length(TokenType type, std::size_t next_position, std::size_t value_position) {
    add_token(type, next_position, value_position, next_position - value_position);
  }

  // https://urlpattern.spec.whatwg.org/#add-a-token-with-default-position-and-length
  void add_token_with_default_position_and_length(TokenType type) {
    add_token_with_default_length(type, next_index_, index_);
  }

  // https://urlpattern.spec.whatwg.org/#process-a-tokenizing-error
  quillora::Result<void> tokenizing_error(std::size_t next_position, std::size_t value_position) {
    // Success here means a token was added, so callers carry on as usual.
    if (policy_ == TokenizePolicy::strict) {
      return quillora::fail("invalid pattern character at offset {}", value_position);
    }
    add_token_with_default_length(TokenType::invalid_character, next_position, value_position);
    return {};
  }

  std::string_view input_;
  TokenizePolicy policy_;
  std::vector<Token> token_list_;
  std::size_t index_ = 0;
  std::size_t next_index_ = 0;
};

}  // namespace

bool is_valid_name_code_point(char32_t c, bool first) {
  if (c == '$' || c == '_') return true;
  if (first) return u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_ID_START);
  // Joiners and digits may continue a name but not begin it.
  return c == 0x200C || c == 0x200D || u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_ID_CONTINUE);
}

quillora::Result<std::vector<Token>> tokenize(std::string_view input, TokenizePolicy policy) {
  return Tokenizer(input, policy).run();
}

}  // namespace url_pattern::detail
