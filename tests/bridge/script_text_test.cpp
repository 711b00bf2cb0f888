/*
 * Pins the exact output of the helpers that turn native text and bytes into JavaScript source, and
 * of the parsers that read ids, media types and percent-encoded text. Most tests walk a table of
 * input and expected result, and stream the input so a failure names its row.
 */
#include "bridge/script_text.h"

#include <gtest/gtest.h>

#include "bridge/text.h"

namespace quillora::bridge {
namespace {

TEST(SingleQuoted, EscapesWhatWouldEndOrBreakTheLiteral) {
  // In the raw strings a backslash is a real character, so a newline byte in text must come out as
  // the two characters \n in literal.
  struct Case {
    std::string_view text;
    std::string_view literal;
  } cases[] = {
      {"", "''"},
      {"plain", "'plain'"},
      {R"(it's)", R"('it\'s')"},
      {R"(a\b)", R"('a\\b')"},
      {R"(\')", R"('\\\'')"},
      {"line\nbreak\r", R"('line\nbreak\r')"},
      {"\xE2\x80\xA8 and \xE2\x80\xA9", R"('\u2028 and \u2029')"},
      {"\"double\" stays", "'\"double\" stays'"},
  };
  for (const auto& c : cases) EXPECT_EQ(single_quoted(c.text), c.literal) << c.text;
}

TEST(JsonByteArray, WritesNumbersWithoutSpaces) {
  const std::uint8_t bytes[] = {0, 1, 255};
  EXPECT_EQ(json_byte_array(bytes), "[0,1,255]");
  EXPECT_EQ(json_byte_array({}), "[]");
}

TEST(JsonForScript, ParsesOnlyLongObjectsAndArraysFromALiteral) {
  const std::string at_limit = "[" + std::string(10238, ' ') + "]";
  ASSERT_EQ(at_limit.size(), 10240u);
  EXPECT_EQ(json_for_script(at_limit), at_limit);

  // The padding pushes the array past 10240 bytes, the largest size passed through unchanged.
  // Quoting then doubles each of the two backslashes, giving four.
  const std::string over = R"(["it's \\"])" + std::string(10241, ' ');
  EXPECT_EQ(json_for_script(over), "JSON.parse(" + single_quoted(over) + ")");
  EXPECT_TRUE(json_for_script(over).starts_with(R"(JSON.parse('["it\'s \\\\"])"));

  // Length alone does not trigger JSON.parse: this 20002-byte JSON string comes back as it is.
  const std::string long_string = "\"" + std::string(20000, 'x') + "\"";
  EXPECT_EQ(json_for_script(long_string), long_string);
  EXPECT_EQ(json_for_script(""), "");
}

TEST(Texts, DecimalIdsAndVisibleAscii) {
  struct Case {
    std::string_view text;
    std::optional<std::uint32_t> value;
  } cases[] = {
      {"0", 0u},       {"+7", 7u},         {"4294967295", 4294967295u}, {"4294967296", std::nullopt},
      {"", std::nullopt}, {"+", std::nullopt}, {"-1", std::nullopt},      {"12a", std::nullopt},
      {" 1", std::nullopt}, {"0x1", std::nullopt}, {"007", 7u},
  };
  // One leading plus and leading zeros are accepted; 4294967296 is one past the 32-bit maximum and
  // gives nullopt rather than wrapping.
  for (const auto& c : cases) EXPECT_EQ(parse_u32(c.text), c.value) << c.text;

  // Tab passes although it is a control character, while newline does not.
  EXPECT_TRUE(is_visible_ascii("a b\t~"));
  EXPECT_FALSE(is_visible_ascii("caf\xC3\xA9"));
  EXPECT_FALSE(is_visible_ascii("a\nb"));
}

TEST(Texts, MediaTypeEssence) {
  struct Case {
    std::string_view text;
    std::optional<std::string> essence;
  } cases[] = {
      {"application/json", "application/json"},
      {"Application/JSON; charset=utf-8", "application/json"},
      {"  text/plain  ", "text/plain"},
      {"text/plain;", "text/plain"},
      {"json", std::nullopt},
      {"/json", std::nullopt},
      {"text/", std::nullopt},
      {"te xt/plain", std::nullopt},
      {"text/ plain", std::nullopt},
      {"text /plain", std::nullopt},
      {"text/plain \t; charset=utf-8", "text/plain"},
      {"", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(media_type_essence(c.text), c.essence) << c.text;
}

TEST(Texts, PercentDecodingReplacesInvalidUtf8) {
  EXPECT_EQ(percent_decode_lossy("plugin%3Aupdater%7Ccheck"), "plugin:updater|check");
  // The expected literal is split because b is a hex digit and would otherwise extend the \xBD
  // escape.
  EXPECT_EQ(percent_decode_lossy("a%FFb"), "a\xEF\xBF\xBD" "b");
  // A truncated but so far valid sequence collapses into one U+FFFD.
  EXPECT_EQ(percent_decode_lossy("%E2%82"), "\xEF\xBF\xBD");
  EXPECT_EQ(percent_decode_lossy("%zz"), "%zz");
  // ED A0 can't begin valid UTF-8, since it would encode a surrogate, so each of the three bytes
  // gets its own U+FFFD.
  EXPECT_EQ(utf8_lossy("\xC3\xA9\xED\xA0\x80"), "\xC3\xA9\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD");
}

}  // namespace
}  // namespace quillora::bridge
