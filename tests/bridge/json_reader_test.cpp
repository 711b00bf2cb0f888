#include "bridge/json_reader.h"

#include <gtest/gtest.h>

#include <string>

#include "bridge/ipc_scheme.h"
#include "bridge/message_handler.h"

namespace quillora::bridge {
namespace {

// `depth` levels of arrays, or of objects whose one member is "a", around 0.
std::string nested(std::size_t depth, bool objects = false) {
  std::string text;
  for (std::size_t i = 0; i < depth; ++i) text += objects ? R"({"a":)" : "[";
  text += '0';
  for (std::size_t i = 0; i < depth; ++i) text += objects ? '}' : ']';
  return text;
}

const std::string too_deep = "JSON nested deeper than 512 levels";

TEST(JsonReader, ReadsAsTheParserDoesUpToTheDepthLimit) {
  for (const bool objects : {false, true}) {
    const auto at_limit = nested(max_json_depth, objects);
    auto value = read_json(at_limit);
    ASSERT_TRUE(value) << value.error().message;
    EXPECT_EQ(*value, nlohmann::json::parse(at_limit));

    auto deeper = read_json(nested(max_json_depth + 1, objects));
    ASSERT_FALSE(deeper);
    EXPECT_EQ(deeper.error().message, too_deep);
  }
  // Depth is nesting, not the number of containers.
  std::string wide = "[";
  for (int i = 0; i < 10000; ++i) wide += i == 0 ? "[]" : ",[]";
  wide += "]";
  EXPECT_TRUE(read_json(wide));
  EXPECT_TRUE(read_json(R"("[[[[")"));
  EXPECT_TRUE(read_json(nested(max_json_depth + 1), 1)) << "a wrapping level on top is allowed";
}

TEST(JsonReader, SyntaxErrorsKeepTheParsersOwnText) {
  for (const std::string_view text : {"", "{not json", "[1,]", "1 2", "[[[", "\"\\x\""}) {
    auto value = read_json(text);
    ASSERT_FALSE(value) << text;
    std::string expected;
    try {
      expected = nlohmann::json::parse(text).dump();
    } catch (const nlohmann::json::exception& e) {
      expected = e.what();
    }
    EXPECT_EQ(value.error().message, expected) << text;
  }
}

// A page that nests an argument a hundred thousand levels deep gets the depth error on either
// road, before any command sees the body.
TEST(JsonReader, BothRoadsRefuseBodiesPastTheLimit) {
  Headers headers;
  headers.add("Content-Type", "application/json");
  headers.add("Velto-Invoke-Key", "k");
  headers.add("Origin", "https://quillora.example");
  headers.add("Velto-Callback", "1");
  headers.add("Velto-Error", "2");
  const auto caller = *url::parse("https://quillora.example/");
  const auto message = [](const std::string& payload) {
    return R"({"cmd":"plugin:event|emit","callback":1,"error":2,"payload":{"event":"x","payload":)" + payload +
           R"(},"__VELTO_INVOKE_KEY__":"k"})";
  };
  // The body is the payload object, one level above its "payload" member.
  const auto at_limit = nested(max_json_depth - 1);
  const auto past_limit = nested(max_json_depth);
  const auto attack = nested(100000);
  EXPECT_TRUE(parse_ipc_request("/plugin%3Aevent%7Cemit", headers, R"({"event":"x","payload":)" + at_limit + "}"));
  EXPECT_TRUE(parse_ipc_message(message(at_limit), caller));
  EXPECT_TRUE(parse_ipc_message(message(at_limit) + " ", caller)) << "the full parser allows the same depth";
  for (const auto* payload : {&past_limit, &attack}) {
    auto request = parse_ipc_request("/plugin%3Aevent%7Cemit", headers, R"({"event":"x","payload":)" + *payload + "}");
    ASSERT_FALSE(request);
    EXPECT_EQ(request.error().message, too_deep);
    for (const auto& text : {message(*payload), message(*payload) + " "}) {
      auto parsed = parse_ipc_message(text, caller);
      ASSERT_FALSE(parsed);
      EXPECT_EQ(parsed.error().message, too_deep);
    }
  }
  // Nesting elsewhere in a message counts too.
  EXPECT_FALSE(parse_ipc_message(
      R"({"cmd":"c","callback":1,"error":2,"payload":{},"__VELTO_INVOKE_KEY__":"k","extra":)" + nested(max_json_depth + 1) + "}",
      caller));
}

}  // namespace
}  // namespace quillora::bridge
