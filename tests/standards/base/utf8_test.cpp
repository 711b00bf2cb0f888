#include "standards/base/utf8.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace std::literals;
using quillora::utf8::decode_next;
using quillora::utf8::is_valid;

constexpr char32_t invalid = 0xFFFFFFFF;

// Every step of decoding `text`: the character, or `invalid` for a byte skipped alone.
std::vector<char32_t> steps(std::string_view text) {
  std::vector<char32_t> out;
  for (std::size_t position = 0; position < text.size();) out.push_back(decode_next(text, position).value_or(invalid));
  return out;
}

TEST(Utf8, DecodesEveryLengthAtItsBounds) {
  const struct {
    std::string_view text;
    char32_t character;
  } cases[] = {
      {"\x00"sv, U'\0'},           {"\x7F", 0x7F},           {"\xC2\x80", 0x80},         {"\xDF\xBF", 0x7FF},
      {"\xE0\xA0\x80", 0x800},   {"\xED\x9F\xBF", 0xD7FF}, {"\xEE\x80\x80", 0xE000},   {"\xEF\xBF\xBF", 0xFFFF},
      {"\xF0\x90\x80\x80", 0x10000}, {"\xF4\x8F\xBF\xBF", 0x10FFFF},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(steps(c.text), std::vector<char32_t>{c.character}) << testing::PrintToString(std::string(c.text));
    EXPECT_TRUE(is_valid(c.text));
  }
}

// Each ill-formed sequence gives up on its first byte only; what follows is decoded afresh.
TEST(Utf8, SkipsTheFirstByteOfEachIllFormedSequence) {
  const struct {
    std::string_view text;
    std::vector<char32_t> steps;
  } cases[] = {
      {"\xC0\xAF", {invalid, invalid}},                       // overlong "/"
      {"\xC1\xBF", {invalid, invalid}},                       // overlong
      {"\xE0\x9F\xBF", {invalid, invalid, invalid}},          // overlong three-byte form
      {"\xF0\x8F\xBF\xBF", {invalid, invalid, invalid, invalid}},  // overlong four-byte form
      {"\xED\xA0\x80", {invalid, invalid, invalid}},          // surrogate U+D800
      {"\xF4\x90\x80\x80", {invalid, invalid, invalid, invalid}},  // beyond U+10FFFF
      {"\xF5\x80", {invalid, invalid}},                       // no such lead byte
      {"\x80" "a", {invalid, U'a'}},                          // stray continuation byte
      {"\xE2\x82", {invalid, invalid}},                       // truncated at the end
      {"\xE2\x82" "a", {invalid, invalid, U'a'}},             // truncated before a character
      {"\xE2\x28\xA1", {invalid, U'(', invalid}},             // bad continuation
  };
  for (const auto& c : cases) {
    EXPECT_EQ(steps(c.text), c.steps) << testing::PrintToString(std::string(c.text));
    EXPECT_FALSE(is_valid(c.text));
  }
}

TEST(Utf8, EncodesWhatItDecodes) {
  for (const char32_t c : {U'\0', char32_t{0x7F}, char32_t{0x80}, char32_t{0x7FF}, char32_t{0x800}, char32_t{0xFFFF},
                           char32_t{0x10000}, char32_t{0x10FFFF}}) {
    std::string text;
    quillora::utf8::append(text, c);
    std::size_t position = 0;
    EXPECT_EQ(decode_next(text, position), c);
    EXPECT_EQ(position, text.size());
  }
  std::string euro;
  quillora::utf8::append(euro, 0x20AC);
  EXPECT_EQ(euro, "\xE2\x82\xAC");
}

TEST(Utf8, ChecksWholeTexts) {
  EXPECT_TRUE(is_valid(""));
  EXPECT_TRUE(is_valid("plain ASCII"));
  EXPECT_TRUE(is_valid("h\xC3\xA9llo \xE2\x82\xAC \xF0\x9F\x98\x80"));
  EXPECT_FALSE(is_valid("h\xC3\xA9llo \xE2\x82"));
}

}  // namespace
