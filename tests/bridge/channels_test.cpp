/*
 * Checks how channels turn messages into scripts for a web view, and how large bodies are stored
 * and fetched back. A channel comes from a call's argument or is built directly; sending through
 * it numbers the messages, and the end of its last copy sends a final script. The scripts are
 * recorded by a fake web view and compared as exact text. The channel and the fetch have to work
 * on the same ChannelStore, because a large body travels only as an id into it.
 */
#include "bridge/channels.h"

#include <gtest/gtest.h>

#include <set>
#include <thread>

#include "bridge/arguments.h"
#include "tests/bridge/fakes.h"

namespace quillora::bridge {
namespace {

using testing::FakeApplication;

// The id must fit in 32 unsigned bits: 4294967295 is taken and 4294967296 refused. A plus sign is
// allowed, but a minus sign, a space, an empty id or a prefix in another case is not.
TEST(ChannelValue, ReadsThePrefixAndAnUnsignedId) {
  struct Case {
    nlohmann::json value;
    std::optional<std::uint32_t> id;
  } cases[] = {
      {"__CHANNEL__:7", 7u},
      {"__CHANNEL__:+7", 7u},
      {"__CHANNEL__:4294967295", 4294967295u},
      {"__CHANNEL__:", std::nullopt},
      {"__CHANNEL__:-1", std::nullopt},
      {"__CHANNEL__:4294967296", std::nullopt},
      {"__channel__:1", std::nullopt},
      {"__CHANNEL__: 1", std::nullopt},
      {"CHANNEL:1", std::nullopt},
  };
  for (const auto& c : cases) {
    auto id = parse_channel_value(c.value);
    if (c.id) {
      ASSERT_TRUE(id) << c.value;
      EXPECT_EQ(*id, *c.id);
    } else {
      ASSERT_FALSE(id) << c.value;
      // The error is a pair, and its second part holds the text.
      EXPECT_EQ(id.error().second.message,
                fmt::format("invalid channel value `{}`, expected a string in the `__CHANNEL__:ID` format",
                            c.value.get<std::string>()));
    }
  }
}

struct ChannelsTest : ::testing::Test {
  std::shared_ptr<FakeApplication> app = std::make_shared<FakeApplication>();
  std::shared_ptr<testing::FakeWebView> main = app->add("main", "main");
  ChannelStore store;

  // Fills in only what reading a channel argument needs; the command name download turns up in the
  // expected errors.
  CommandInvocation call(nlohmann::json body) {
    CommandInvocation invocation;
    invocation.web_view = main;
    invocation.command = "download";
    invocation.body = JsonBody(body);
    return invocation;
  }
};

// A value that is not a string and a missing key both get the prefix naming the argument and
// command. A string in the wrong format gives the bare format error.
TEST_F(ChannelsTest, ArgumentErrorsAreWrappedOnlyForTheWrongType) {
  auto number = parse_channel_argument(call({{"onEvent", 7}}), "onEvent", store);
  ASSERT_FALSE(number);
  EXPECT_EQ(number.error().message,
            "invalid args `onEvent` for command `download`: invalid type: integer `7`, expected a string");
  auto text = parse_channel_argument(call({{"onEvent", "__CHANNEL__:x"}}), "onEvent", store);
  ASSERT_FALSE(text);
  EXPECT_EQ(text.error().message, "invalid channel value `__CHANNEL__:x`, expected a string in the `__CHANNEL__:ID` format");
  auto missing = parse_channel_argument(call(nlohmann::json::object()), "onEvent", store);
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().message, "invalid args `onEvent` for command `download`: command download missing required key onEvent");
}

TEST_F(ChannelsTest, MessagesCarryIndexesAndTheLastCopyEndsTheChannel) {
  {
    auto channel = parse_channel_argument(call({{"onEvent", "__CHANNEL__:9"}}), "onEvent", store);
    ASSERT_TRUE(channel);
    // The copy shares the message counter with the original, so the three sends below get the
    // indexes 0, 1 and 2 whichever object is used.
    const auto copy = *channel;
    ASSERT_TRUE(send_channel_message(*channel, ChannelBody::json(R"({"a":1})")));
    ASSERT_TRUE(send_channel_message(copy, ChannelBody::bytes({1, 2})));
    ASSERT_TRUE(send_channel_message(*channel, ChannelBody::json("null")));
  }
  // Both copies are gone once the block closes, and only then is the end sent; it takes the next
  // index, 3.
  EXPECT_EQ(main->scripts(), (std::vector<std::string>{
                                 R"(window.__VELTO_INTERNALS__.runCallback(9, { message: {"a":1}, index: 0 }))",
                                 "window.__VELTO_INTERNALS__.runCallback(9, { message: new Uint8Array([1,2]).buffer, index: 1 })",
                                 "window.__VELTO_INTERNALS__.runCallback(9, { message: null, index: 2 })",
                                 "window.__VELTO_INTERNALS__.runCallback(9, { end: true, index: 3 })",
                             }));
}

TEST_F(ChannelsTest, CopiesSentFromSeveralThreadsGetDistinctIndexes) {
  constexpr int threads = 4;
  constexpr int per_thread = 200;
  {
    DataChannel channel(2, main, store);
    std::vector<std::thread> senders;
    for (int t = 0; t < threads; ++t) {
      // Each thread owns a copy of the channel, so the end cannot be sent while a sender is still
      // running.
      senders.emplace_back([copy = channel] {
        for (int i = 0; i < per_thread; ++i) ASSERT_TRUE(copy.send(ChannelBody::json("0")));
      });
    }
    // The threads must be joined before the block closes, since destroying a joinable std::thread
    // terminates the program.
    for (auto& sender : senders) sender.join();
  }
  auto scripts = main->scripts();
  // 4 threads with 200 messages each make 800 scripts, plus one for the end, whose index is
  // therefore 800.
  ASSERT_EQ(scripts.size(), std::size_t{threads * per_thread + 1});
  EXPECT_EQ(scripts.back(), fmt::format("window.__VELTO_INTERNALS__.runCallback(2, {{ end: true, index: {} }})",
                                        threads * per_thread))
      << "the end goes last, with the number of messages";
  scripts.pop_back();
  // A set drops duplicates, so an equal size means that no index was given out twice. The loop
  // below then finds each of 0 to 799, without asking for an order among the threads.
  std::set<std::string> distinct(scripts.begin(), scripts.end());
  EXPECT_EQ(distinct.size(), scripts.size());
  for (int index = 0; index < threads * per_thread; ++index) {
    EXPECT_TRUE(distinct.contains(
        fmt::format("window.__VELTO_INTERNALS__.runCallback(2, {{ message: 0, index: {} }})", index)));
  }
}

// Bytes are stored from a length of 1024 and JSON text from 8192; one less is still sent inline.
TEST_F(ChannelsTest, LargeMessagesAreStoredAndFetchedOnce) {
  struct Case {
    ChannelBody body;
    bool stored;
  } cases[] = {
      {ChannelBody::bytes(Bytes(1023, 7)), false},
      {ChannelBody::bytes(Bytes(1024, 7)), true},
      {ChannelBody::json(std::string(8191, '1')), false},
      {ChannelBody::json(std::string(8192, '1')), true},
  };
  DataChannel channel(4, main, store);
  // The data id grows with stored messages only and the index with every message, so the four
  // cases use the indexes 0 to 3 but only the data ids 0 and 1.
  std::uint32_t next_data_id = 0;
  std::uint64_t index = 0;
  for (auto& c : cases) {
    ASSERT_TRUE(channel.send(c.body));
    // Taking the scripts empties the record, so the first entry belongs to this round; at() throws
    // if nothing was sent.
    const auto script = main->take_scripts().at(0);
    if (!c.stored) {
      EXPECT_TRUE(script.starts_with("window.__VELTO_INTERNALS__.runCallback(4, { message: ")) << script.substr(0, 80);
    } else {
      EXPECT_EQ(script, fmt::format("window.__VELTO_INTERNALS__.invoke('plugin:__VELTO_CHANNEL__|fetch', null, {{ headers: "
                                    "{{ 'Velto-Channel-Id': '{}' }} }}).then((response) => "
                                    "window.__VELTO_INTERNALS__.runCallback(4, {{ message: response, index: {} }}))"
                                    ".catch(console.error)",
                                    next_data_id, index));
      Headers headers;
      headers.add("Velto-Channel-Id", std::to_string(next_data_id));
      auto body = fetch_channel_data(store, "main", headers);
      ASSERT_TRUE(body);
      EXPECT_EQ(body->value, c.body.value);
      auto again = fetch_channel_data(store, "main", headers);
      ASSERT_FALSE(again);
      EXPECT_EQ(again.error().message, "data not found");
      ++next_data_id;
    }
    ++index;
  }
}

// An entry can be fetched only under the label it was stored for. A header that is not an unsigned
// number counts as missing, while a valid id without an entry is reported as not found.
TEST_F(ChannelsTest, FetchNeedsTheHeaderAndTheCallersOwnEntry) {
  auto other = app->add("other", "other");
  const auto id = store.store(main, ChannelBody::json("[1]"));
  ASSERT_EQ(id, 0u);
  struct Case {
    std::string_view label;
    std::optional<std::string> header;
    std::string_view error;
  } cases[] = {
      {"other", "0", "data not found"},
      {"main", std::nullopt, "missing channel id header"},
      {"main", "zero", "missing channel id header"},
      {"main", "-0", "missing channel id header"},
      {"main", "1", "data not found"},
  };
  for (const auto& c : cases) {
    Headers headers;
    if (c.header) headers.add("Velto-Channel-Id", *c.header);
    auto body = fetch_channel_data(store, c.label, headers);
    ASSERT_FALSE(body) << c.label;
    EXPECT_EQ(body.error().message, c.error);
  }
  Headers headers;
  headers.add("velto-channel-id", "+0");
  // The header name is matched without regard to case and a plus sign is accepted. Success here
  // also shows that the failed attempts above, including the one from another label, left the
  // entry in place.
  EXPECT_TRUE(fetch_channel_data(store, "main", headers));
}

// The new view has the same label as the removed one, yet it must not receive the channel's
// messages. 2000 bytes take the stored path, where sending to a view that is gone counts as
// success and produces no script.
TEST_F(ChannelsTest, StoredMessagesOfAGoneWebViewAreDropped) {
  DataChannel channel(4, main, store);
  app->remove(main);
  auto replacement = app->add("main", "main");
  EXPECT_TRUE(channel.send(ChannelBody::bytes(Bytes(2000))));
  EXPECT_TRUE(main->scripts().empty());
  EXPECT_TRUE(replacement->scripts().empty());

  // A short message is evaluated in the view directly, so the failure set here comes back to the
  // sender.
  main->set_fail_evaluation(true);
  EXPECT_FALSE(channel.send(ChannelBody::json("1"))) << "an inline message reports its failure";
}

// A reply is passed to the callback as it is, without the message and index wrapper. The third
// body reaches the limit of 1024 bytes and goes through the store with id 0.
TEST_F(ChannelsTest, ReplyChannelSendsOneMessageWithoutIndex) {
  ASSERT_TRUE(reply_channel(store, main, 3, ChannelBody::json(R"({"ok":true})")));
  ASSERT_TRUE(reply_channel(store, main, 3, ChannelBody::bytes({5})));
  ASSERT_TRUE(reply_channel(store, main, 3, ChannelBody::bytes(Bytes(1024))));
  EXPECT_EQ(main->scripts(), (std::vector<std::string>{
                                 R"(window.__VELTO_INTERNALS__.runCallback(3, {"ok":true}))",
                                 "window.__VELTO_INTERNALS__.runCallback(3, new Uint8Array([5]).buffer)",
                                 "window.__VELTO_INTERNALS__.invoke('plugin:__VELTO_CHANNEL__|fetch', null, { headers: { "
                                 "'Velto-Channel-Id': '0' } }).then((response) => "
                                 "window.__VELTO_INTERNALS__.runCallback(3, response)).catch(console.error)",
                             }));
  // Nobody has fetched entry 0 yet, so the failed fetch below is due to this removal.
  store.remove_web_view("main");
  Headers headers;
  headers.add("Velto-Channel-Id", "0");
  EXPECT_FALSE(fetch_channel_data(store, "main", headers));
}

}  // namespace
}  // namespace quillora::bridge
