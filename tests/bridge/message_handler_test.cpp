/*
 * Checks the road on which a page sends a call as one JSON message. parse_ipc_message joins the
 * text with the caller's URL into an IpcMessage, whose request is then handled like one from the
 * scheme; message_answer decides whether the reply goes back as a script or through the reply
 * channel; json_error_script writes the console line for a text that did not parse. Parsing has a
 * quick way and a full way, and one test runs the same messages through both and compares the
 * results.
 */
#include "bridge/message_handler.h"

#include <gtest/gtest.h>

namespace quillora::bridge {
namespace {

// Has a path, a query and a fragment, so the tests can see that the caller's URL is kept whole.
url::URL caller() { return *url::parse("https://quillora.example/app?x#y"); }

// The error id is 2^32 - 1, the largest that fits in 32 bits, and the flag and a header are both
// set under "options".
constexpr std::string_view valid_message =
    R"({"cmd":"plugin:event|emit","callback":1,"error":4294967295,"payload":{"a":1},)"
    R"("options":{"headers":{"Velto-Channel-Id":"3"},"customProtocolIpcBlocked":true},"__VELTO_INVOKE_KEY__":"k"})";

TEST(IpcMessage, ParsesEveryMember) {
  auto message = parse_ipc_message(valid_message, caller());
  ASSERT_TRUE(message) << message.error().message;
  const auto& request = message->request;
  EXPECT_EQ(request.command, "plugin:event|emit");
  EXPECT_EQ(request.callback, 1u);
  EXPECT_EQ(request.error, 4294967295u);
  EXPECT_EQ(std::get<JsonBody>(request.body).value(), nlohmann::json::parse(R"({"a":1})"));
  EXPECT_EQ(request.headers.find("velto-channel-id"), "3");
  EXPECT_EQ(request.invoke_key, "k");
  EXPECT_EQ(request.url.href(), "https://quillora.example/app?x#y");
  EXPECT_TRUE(message->custom_protocol_ipc_blocked);

  // The least a message can hold: ids of 0, a null payload and an empty key all pass, since the
  // parser does not judge the key. The payload has to be there even when it is null; without
  // "options" the flag is false and there are no headers.
  auto minimal = parse_ipc_message(R"({"cmd":"c","callback":0,"error":0,"payload":null,"__VELTO_INVOKE_KEY__":""})", caller());
  ASSERT_TRUE(minimal) << minimal.error().message;
  EXPECT_FALSE(minimal->custom_protocol_ipc_blocked);
  EXPECT_TRUE(minimal->request.headers.entries.empty());
}

TEST(IpcMessage, RefusesMessagesThatDoNotHaveTheirShape) {
  // The first three texts are no object at all; each of the others spoils one member of a good
  // message. -1, 4294967296 and 1.5 are JSON numbers but not unsigned 32-bit integers. A header
  // value has to be a string, and the flag a boolean, so "yes" is refused.
  const std::string_view cases[] = {
      "",
      "not json",
      "[]",
      R"({"callback":1,"error":2,"payload":{},"__VELTO_INVOKE_KEY__":"k"})",
      R"({"cmd":7,"callback":1,"error":2,"payload":{},"__VELTO_INVOKE_KEY__":"k"})",
      R"({"cmd":"c","callback":-1,"error":2,"payload":{},"__VELTO_INVOKE_KEY__":"k"})",
      R"({"cmd":"c","callback":4294967296,"error":2,"payload":{},"__VELTO_INVOKE_KEY__":"k"})",
      R"({"cmd":"c","callback":1.5,"error":2,"payload":{},"__VELTO_INVOKE_KEY__":"k"})",
      R"({"cmd":"c","callback":1,"payload":{},"__VELTO_INVOKE_KEY__":"k"})",
      R"({"cmd":"c","callback":1,"error":2,"__VELTO_INVOKE_KEY__":"k"})",
      R"({"cmd":"c","callback":1,"error":2,"payload":{}})",
      R"({"cmd":"c","callback":1,"error":2,"payload":{},"__VELTO_INVOKE_KEY__":"k","options":{"headers":{"a":1}}})",
      R"({"cmd":"c","callback":1,"error":2,"payload":{},"__VELTO_INVOKE_KEY__":"k","options":{"customProtocolIpcBlocked":"yes"}})",
  };
  for (const auto text : cases) EXPECT_FALSE(parse_ipc_message(text, caller())) << text;
}

// The page's own messages take a quick road; a trailing space sends the same message to the full
// parser, and both must read it alike.
TEST(IpcMessage, QuickRoadAgreesWithTheFullParser) {
  // Good and bad messages are mixed, and the table does not say which is which: the full parser is
  // the judge. Many aim at places where a shortcut could go wrong, such as brackets and quotes
  // inside strings, a name given twice, escapes, broken UTF-8, a leading zero, or a message cut
  // off after its payload.
  const std::string_view cases[] = {
      R"({"cmd":"plugin:bench|null","callback":12,"error":34,"options":{"customProtocolIpcBlocked":true},"payload":{},"__VELTO_INVOKE_KEY__":"k"})",
      R"({"cmd":"c","callback":0,"error":4294967295,"payload":{"a":[1,"]}",{"b":null}],"c":"\"{"},"__VELTO_INVOKE_KEY__":"k","options":null})",
      R"({"cmd":"c","callback":1,"error":2,"payload":"text","__VELTO_INVOKE_KEY__":"k","options":{"customProtocolIpcBlocked":false}})",
      R"({"cmd":"c","callback":1,"error":2,"payload":[1,2.5,-3,true],"__VELTO_INVOKE_KEY__":"k","options":{}})",
      R"({"cmd":"c","callback":1,"error":2,"payload":7,"__VELTO_INVOKE_KEY__":"k","options":{"customProtocolIpcBlocked":null}})",
      R"({"cmd":"c","callback":1,"error":2,"payload":{"a":1,"a":2},"__VELTO_INVOKE_KEY__":"k"})",
      R"({"cmd":"c","cmd":"d","callback":1,"error":2,"payload":{},"__VELTO_INVOKE_KEY__":"k"})",
      R"({"cmd":"c\u0041","callback":1,"error":2,"payload":{},"__VELTO_INVOKE_KEY__":"k\n"})",
      "{\"cmd\":\"caf\xc3\xa9\",\"callback\":1,\"error\":2,\"payload\":{},\"__VELTO_INVOKE_KEY__\":\"k\"}",
      "{\"cmd\":\"caf\xc3\",\"callback\":1,\"error\":2,\"payload\":{},\"__VELTO_INVOKE_KEY__\":\"k\"}",
      R"({"cmd":"c","callback":01,"error":2,"payload":{},"__VELTO_INVOKE_KEY__":"k"})",
      R"({"cmd":"c","callback":1e2,"error":2,"payload":{},"__VELTO_INVOKE_KEY__":"k"})",
      R"({"cmd":"c","callback":12345678901,"error":2,"payload":{},"__VELTO_INVOKE_KEY__":"k"})",
      R"({"cmd":"c","callback":1,"error":2,"payload":{"a":},"__VELTO_INVOKE_KEY__":"k"})",
      R"({"cmd":"c","callback":1,"error":2,"payload":1 2,"__VELTO_INVOKE_KEY__":"k"})",
      R"({"cmd":"c","callback":1,"error":2,"payload":"\"","__VELTO_INVOKE_KEY__":"k"})",
      R"({"cmd":"c","callback":1,"error":2,"payload":{},"__VELTO_INVOKE_KEY__":"k","extra":[1]})",
      R"({"cmd":"c","callback":1,"error":2,"payload":{},"__VELTO_INVOKE_KEY__":"k"},)",
      R"({"cmd":"c","callback":1,"error":2,"payload":{})",
      R"({"cmd":"c","callback":1,"error":2,"payload":)",
      R"({})",
  };
  for (const auto text : cases) {
    const auto quick = parse_ipc_message(text, caller());
    const auto full = parse_ipc_message(std::string(text) + " ", caller());
    ASSERT_EQ(quick.has_value(), full.has_value()) << text;
    // When both refuse, only the refusal is compared, not the text of the error.
    if (!quick) continue;
    EXPECT_EQ(quick->request.command, full->request.command) << text;
    EXPECT_EQ(quick->request.callback, full->request.callback) << text;
    EXPECT_EQ(quick->request.error, full->request.error) << text;
    // Bodies are compared as values, so a difference in how each way stores the text does not
    // count.
    EXPECT_EQ(std::get<JsonBody>(quick->request.body).value(), std::get<JsonBody>(full->request.body).value()) << text;
    EXPECT_EQ(quick->request.invoke_key, full->request.invoke_key) << text;
    EXPECT_EQ(quick->request.headers.entries, full->request.headers.entries) << text;
    EXPECT_EQ(quick->request.url.href(), full->request.url.href()) << text;
    EXPECT_EQ(quick->custom_protocol_ipc_blocked, full->custom_protocol_ipc_blocked) << text;
  }
  const std::string_view quick = R"({"cmd":"c","callback":1,"error":2,"payload":[1,{"x":"y"}],"__VELTO_INVOKE_KEY__":"k"})";
  // Agreement alone would also hold if both ways were wrong alike, so one payload is checked
  // against a value parsed separately.
  EXPECT_EQ(std::get<JsonBody>(parse_ipc_message(quick, caller())->request.body).value(), nlohmann::json::parse(R"([1,{"x":"y"}])"));
}

TEST(IpcMessage, JsonErrorIsAConsoleErrorWithAQuotedMessage) {
  auto message = parse_ipc_message("{'", caller());
  ASSERT_FALSE(message);
  const auto script = json_error_script(message.error().message);
  EXPECT_TRUE(script.starts_with("console.error('JSON error: [json.exception.parse_error.101]")) << script;
  // The message is placed between single quotes in a script, so an apostrophe in it must be
  // escaped or it would end the string early.
  EXPECT_EQ(json_error_script("it's"), R"(console.error('JSON error: it\'s'))");
}

TEST(IpcMessage, AnswersChooseTheirRoad) {
  auto message = *parse_ipc_message(R"({"cmd":"plugin:app|version","callback":5,"error":6,"payload":{},"__VELTO_INVOKE_KEY__":"k"})",
                                    caller());
  // Two copies that differ from the message in one point each: the flag in one, the command in the
  // other. Either point is enough to keep a structured reply off the reply channel.
  auto blocked = message;
  blocked.custom_protocol_ipc_blocked = true;
  auto fetch = message;
  fetch.request.command = std::string(channel_fetch_command);

  using Road = MessageAnswer::Road;
  // Objects, arrays and bytes take the reply channel, with an empty script; other JSON goes
  // inline. With the flag set, or for the channel fetch command, everything is a script, and the
  // bytes 1 and 2 are written as [1,2]. Errors use the error id, 6, in place of 5. An empty JSON
  // text gives "runCallback(5, )", which is valid JavaScript: a trailing comma adds no argument.
  struct Case {
    const IpcMessage* message;
    CommandReply reply;
    Road road;
    std::string_view script;
  } cases[] = {
      {&message, CommandReply::json(R"("0.1.7")"), Road::script, R"(window.__VELTO_INTERNALS__.runCallback(5, "0.1.7"))"},
      {&message, CommandReply::json(""), Road::script, "window.__VELTO_INTERNALS__.runCallback(5, )"},
      {&message, CommandReply::json("null"), Road::script, "window.__VELTO_INTERNALS__.runCallback(5, null)"},
      {&message, CommandReply::json(R"({"a":1})"), Road::reply_channel, ""},
      {&message, CommandReply::json("[1]"), Road::reply_channel, ""},
      {&message, CommandReply::bytes({1}), Road::reply_channel, ""},
      {&blocked, CommandReply::json(R"({"a":1})"), Road::script, R"(window.__VELTO_INTERNALS__.runCallback(5, {"a":1}))"},
      {&blocked, CommandReply::bytes({1, 2}), Road::script, "window.__VELTO_INTERNALS__.runCallback(5, [1,2])"},
      {&fetch, CommandReply::json("[1]"), Road::script, "window.__VELTO_INTERNALS__.runCallback(5, [1])"},
      {&message, CommandReply::error_text("plugin tray not found"), Road::script,
       R"(window.__VELTO_INTERNALS__.runCallback(6, "plugin tray not found"))"},
  };
  for (const auto& c : cases) {
    const auto answer = message_answer(*c.message, c.reply);
    EXPECT_EQ(answer.road, c.road) << c.script;
    EXPECT_EQ(answer.script, c.script);
  }
}

TEST(IpcMessage, LongStructuredRepliesAreParsedFromALiteral) {
  // The flag is needed here: without it an array would go to the reply channel and the script
  // would be empty.
  auto message = *parse_ipc_message(
      R"({"cmd":"c","callback":5,"error":6,"payload":{},"__VELTO_INVOKE_KEY__":"k","options":{"customProtocolIpcBlocked":true}})",
      caller());
  // With its brackets this text is 10,238 + 2 = 10,240 bytes and is still written inline; the next
  // is 10,241 and is wrapped in JSON.parse with a quoted string.
  const std::string at_limit = "[" + std::string(10238, '1') + "]";
  const std::string over = "[" + std::string(10239, '1') + "]";
  EXPECT_EQ(message_answer(message, CommandReply::json(at_limit)).script,
            "window.__VELTO_INTERNALS__.runCallback(5, " + at_limit + ")");
  EXPECT_EQ(message_answer(message, CommandReply::json(over)).script,
            "window.__VELTO_INTERNALS__.runCallback(5, JSON.parse('" + over + "'))");
}

}  // namespace
}  // namespace quillora::bridge
