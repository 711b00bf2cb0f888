// https://urlpattern.spec.whatwg.org/#tokenizing
// Splits a pattern text into the tokens that the pattern parser and the constructor-string parser
// read.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "standards/base/result.h"

namespace url_pattern::detail {

// https://urlpattern.spec.whatwg.org/#token-type
enum class TokenType { open, close, regexp, name, character, escaped_character, other_modifier, asterisk, end, invalid_character };

// https://urlpattern.spec.whatwg.org/#token
struct Token {
  TokenType type = TokenType::invalid_character;
  std::size_t index = 0;   // byte offset of the token in the input
  std::string_view value;  // views the input, which must outlive the token
};

// https://urlpattern.spec.whatwg.org/#tokenize-policy
enum class TokenizePolicy { strict, lenient };

// https://urlpattern.spec.whatwg.org/#tokenize
// `input` is valid UTF-8. Under the strict policy a malformed token is an error; under the lenient
// one it becomes an invalid_character token.
[[nodiscard]] quillora::Result<std::vector<Token>> tokenize(std::string_view input, TokenizePolicy policy);

// https://urlpattern.spec.whatwg.org/#is-a-valid-name-code-point
[[nodiscard]] bool is_valid_name_code_point(char32_t code_point, bool first);

}  // namespace url_pattern::detail
