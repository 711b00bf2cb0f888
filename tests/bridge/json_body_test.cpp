/*
 * Checks JsonBody, which keeps a JSON text and finds members in it, against read_json as the
 * reference: both must accept the same texts, give the same errors and hold the same values. One
 * helper makes that comparison, for a table of texts and for deep nesting. The other tests pin
 * what a tree cannot show: the raw text of a member, where read_value leaves its position, and
 * bodies built from a json value.
 */
#include "bridge/json_body.h"

#include <gtest/gtest.h>

#include <string>

#include "bridge/json_reader.h"

namespace quillora::bridge {
namespace {

using nlohmann::json;

// A body must judge a text exactly as the reader does, and give each member as the reader's tree
// holds it.
void expect_read_as_the_reader_does(const std::string& text) {
  const auto body = JsonBody::read(text);
  const auto tree = read_json(text);
  // A mismatch leaves the helper here, so below this line both have a value or both have an error,
  // and reading either side is valid.
  ASSERT_EQ(body.has_value(), tree.has_value()) << testing::PrintToString(text);
  if (!tree) {
    EXPECT_EQ(body.error().message, tree.error().message) << testing::PrintToString(text);
    return;
  }
  EXPECT_EQ(body->value(), *tree) << testing::PrintToString(text);
  EXPECT_EQ(body->is_object(), tree->is_object()) << testing::PrintToString(text);
  if (!tree->is_object()) return;
  for (const auto& [name, value] : tree->items()) {
    const auto member = body->member(name);
    ASSERT_TRUE(member) << testing::PrintToString(text) << " " << name;
    EXPECT_EQ(*member, value) << testing::PrintToString(text) << " " << name;
  }
  // None of the texts uses this name, so a lookup that matched too loosely would show here.
  EXPECT_FALSE(body->member("not a member"));
}

TEST(JsonBody, JudgesTextsAsTheReaderDoes) {
  // The largest double is about 1.797e308. "1.8e308" is past it, while "0.000001e310" is 1e304 and
  // fits despite its exponent, and 309 ones are about 1.1e308 and fit too. The texts with a NUL
  // byte pass their length, 12 and 1, because a string made from a plain literal would stop at
  // that byte.
  const std::string cases[] = {
      // Values and white space.
      "{}", "[]", "null", "true", "false", "0", "\"\"", " \t\r\n{ \"a\" : [ 1 , 2 ] }\n ",
      R"({"a":1,"b":{"c":[true,false,null]},"d":"e"})", R"([{"a":{}},[[]],{}])", R"({"":1})",
      // Numbers, at the edges of a double and past them.
      "-0", "1.5e3", "1E+2", "2e-2", "1e308", "1.7976931348623157e308", "1.8e308", "-1.8e308", "1e400", "1e-400",
      "0.000001e310", "123456789012345678901234567890", std::string(400, '9'), "[" + std::string(309, '1') + "]",
      "01", "1.", ".5", "-", "+1", "1e", "1e+", "0x10", "1.5.3", "--1", "[1,]", "[,1]", "{\"a\"}", "{\"a\":}",
      "{\"a\" 1}", "{,}", "{\"a\":1,}", "{1:2}", "[1 2]", "1 2",
      // Literals.
      "tru", "truex", "nul", "[false,]", "True",
      // Strings: escapes, surrogates, control characters, UTF-8.
      R"("\"\\\/\b\f\n\r\t")", R"("\u0041\u00e9\u20AC")", R"("\ud83d\ude00")", R"("\ud83d")", R"("\ude00")",
      R"("\ud83d\u0041")", R"("\ud83dx")", R"("\u12")", R"("\x")", "\"\\u0000\"", "\"a\x01\"", "\"\x7f\"",
      "\"\xc3\xa9\"", "\"\xe2\x82\xac\"", "\"\xf0\x9f\x98\x80\"", "\"\xc0\x80\"", "\"\xc3\"", "\"\xed\xa0\x80\"",
      "\"\xf4\x90\x80\x80\"", "\"\xf5\x80\x80\x80\"", "\"\xe0\x80\xaf\"", "\"\x80\"", "\"abc", "\xc3\xa9",
      // Names: escaped, repeated.
      R"({"\u0061":1,"b":2})", R"({"a":1,"a":2})", R"({"a":{"x":1},"a":[2]})", R"({"a\"b":1})",
      // Forms the reader also takes: a byte order mark, and text after a NUL byte.
      "\xef\xbb\xbf{\"a\":1}", "\xef\xbb{}", std::string("{\"a\":1}\0junk", 12), std::string("\0", 1),
      // White space the reader does not know.
      "\f1", "\v1", "",
  };
  for (const auto& text : cases) expect_read_as_the_reader_does(text);
}

TEST(JsonBody, StopsAtTheReadersDepthLimit) {
  const auto nested = [](std::size_t depth) { return std::string(depth, '[') + std::string(depth, ']'); };
  expect_read_as_the_reader_does(nested(max_json_depth));
  expect_read_as_the_reader_does(nested(max_json_depth + 1));
  expect_read_as_the_reader_does(nested(100000));
  // The object is a level of its own: 1 + (max_json_depth - 1) is exactly the limit, and the next
  // line is one past it.
  expect_read_as_the_reader_does("{\"a\":" + nested(max_json_depth - 1) + "}");
  expect_read_as_the_reader_does("{\"a\":" + nested(max_json_depth) + "}");
  EXPECT_TRUE(JsonBody::read(nested(max_json_depth + 1), 1)) << "a wrapping level on top is allowed";
}

TEST(JsonBody, GivesEachMemberAsThePageWroteIt) {
  const auto body = JsonBody::read(R"( { "event" : "x" , "payload" : { "b" : 1.50, "a" : [ 2 ] } , "n":null,)"
                                   R"("event":"y", "\u0070ath" : "\u00e9" } )");
  ASSERT_TRUE(body);
  // The member comes back with its inner spaces and with 1.50 not shortened to 1.5; just the white
  // space around the value is dropped.
  EXPECT_EQ(body->member_text("payload"), R"({ "b" : 1.50, "a" : [ 2 ] })");
  EXPECT_EQ(body->member_text("event"), R"("y")") << "the last of a name given twice, as the reader keeps it";
  EXPECT_EQ(body->member_text("path"), R"("\u00e9")") << "names compare decoded";
  EXPECT_EQ(body->member_text("n"), "null");
  EXPECT_EQ(body->member("path"), json("\u00e9"));
  // "pat" is the beginning of "path": a name has to match in full.
  EXPECT_FALSE(body->member_text("pat"));
  EXPECT_FALSE(body->member_text("b")) << "only the body's own members";

  const auto array = JsonBody::read(R"([{"a":1}])");
  ASSERT_TRUE(array);
  EXPECT_FALSE(array->is_object());
  // The array holds an object with this name, but a body that is no object has no members.
  EXPECT_FALSE(array->member_text("a"));
}

TEST(JsonBody, ReadsOneValueWhereItStands) {
  const std::string text = R"({"payload":{"a":[1,"]"]},"next":1})";
  // Starts just after the colon. On success the position moves to the first character after the
  // value, here the comma; the "]" inside the string must not end the array.
  std::size_t position = text.find(':') + 1;
  const auto body = JsonBody::read_value(text, position);
  ASSERT_TRUE(body);
  EXPECT_EQ(body->text(), R"({"a":[1,"]"]})");
  EXPECT_EQ(body->member_text("a"), R"([1,"]"])");
  EXPECT_EQ(text.substr(position), R"(,"next":1})");

  // An array cut short, a lone surrogate, no value at all, and nesting one level too deep. The
  // last has no colon and is read from 0.
  for (const std::string& bad : {std::string(R"({"payload":[1,})"), std::string(R"({"payload":"\ud800"})"),
                                 std::string(R"({"payload":)"), std::string(max_json_depth + 1, '[')}) {
    std::size_t at = bad.find(':') == std::string::npos ? 0 : bad.find(':') + 1;
    const auto start = at;
    EXPECT_FALSE(JsonBody::read_value(bad, at)) << bad;
    // A failed read leaves the position where it was, so the caller can try the same place another
    // way.
    EXPECT_EQ(at, start) << bad;
  }
}

TEST(JsonBody, BodiesMadeInCodeReadAlike) {
  const json value = {{"b", {1, 2}}, {"a", "\xff"}, {"c", {{"d", nullptr}}}};
  const JsonBody body(value);
  EXPECT_TRUE(body.is_object());
  EXPECT_EQ(body.member("b"), value["b"]);
  EXPECT_EQ(body.member("a"), json("\xef\xbf\xbd")) << "invalid UTF-8 is replaced, as the writer does";
  EXPECT_EQ(body.member_text("c"), R"({"d":null})");
  // A body made without a value is JSON null, not an empty text.
  EXPECT_EQ(JsonBody().value(), json());
}

}  // namespace
}  // namespace quillora::bridge
