// The deep-link service: which argument lists hold a deep link, what becomes current and what is
// announced, and the page's "get_current".
#include <gtest/gtest.h>

#include <future>

#include "plugins/deep_link/deep_link.h"
#include "shell/application.h"
#include "tests/support/windowless_application.h"

namespace {

using namespace quillora;
using plugins::deep_link::DeepLinkSettings;
using plugins::deep_link::DeepLinkState;
using nlohmann::json;

// Feeds argument lists to the deep-link state and compares what it stores as current with what it
// announces. Most tests use a Recorded, whose callback collects the announcements, so no
// application is needed. The last test installs the plug-in in a windowless application and asks
// through its command group, as a page's call would. The double dereference here requires an entry
// that was read successfully and does hold settings.
DeepLinkSettings settings_of(const json& entry) { return **plugins::deep_link::read_deep_link_settings(entry); }

const json configured = {{"desktop", {{"schemes", {"quillora"}}}}};

// A state whose announcements are recorded.
struct Recorded {
  // Declared before the state so that it is constructed first and destroyed last; the state's
  // callback writes into it.
  std::vector<std::string> announced;
  DeepLinkState state;
  // The callback keeps the address of this object, so a Recorded must stay where it was built and
  // not be copied or moved.
  explicit Recorded(std::optional<DeepLinkSettings> settings)
      : state(std::move(settings), [this](std::string payload) { announced.push_back(std::move(payload)); }) {}
};

struct Case {
  // Becomes part of the test's name, so it must be unique and made of letters, digits and
  // underscores.
  const char* title;
  std::vector<std::string> arguments;
  const char* current;  // the URL text recognised, or null for none
};

class Recognition : public testing::TestWithParam<Case> {};

TEST_P(Recognition, FindsExactlyOneLinkOfTheConfiguredScheme) {
  const auto& c = GetParam();
  Recorded recorded(settings_of(configured));
  recorded.state.find_deep_link_in_arguments(c.arguments);
  if (c.current) {
    EXPECT_EQ(recorded.state.current(), std::vector<std::string>{c.current});
    EXPECT_EQ(recorded.announced, std::vector<std::string>{json::array({c.current}).dump()});
  } else {
    EXPECT_EQ(recorded.state.current(), std::nullopt);
    EXPECT_TRUE(recorded.announced.empty());
  }
}

// The list must have exactly two elements, and the first is ignored whatever it says. URL parsing
// explains the changed texts: the scheme is lowered, outer spaces and controls are dropped, and an
// inner space becomes %20. A raw 0xFF byte is refused, but the replacement character is valid
// UTF-8 and is percent-encoded.
INSTANTIATE_TEST_SUITE_P(
    Arguments, Recognition,
    testing::Values(
        Case{"link", {"/usr/bin/quillora", "quillora://open/item-7"}, "quillora://open/item-7"},
        Case{"any_program_path", {"", "quillora://open/item-7"}, "quillora://open/item-7"},
        Case{"upper_case_scheme", {"quillora", "QUILLORA://Open"}, "quillora://Open"},
        Case{"no_slashes", {"quillora", "quillora:open"}, "quillora:open"},
        Case{"surrounding_spaces_and_controls", {"quillora", " \tquillora://open/a b\n"}, "quillora://open/a%20b"},
        Case{"program_path_only", {"quillora"}, nullptr},
        Case{"empty_list", {}, nullptr},
        Case{"two_arguments", {"quillora", "quillora://open/item-7", "more"}, nullptr},
        Case{"link_after_another_argument", {"quillora", "--flag", "quillora://open/item-7"}, nullptr},
        Case{"web_address", {"quillora", "https://quillora.example/open"}, nullptr},
        Case{"mail_address", {"quillora", "mailto:someone@quillora.example"}, nullptr},
        Case{"unclosed_bracket", {"quillora", "quillora://["}, nullptr},
        Case{"relative_reference", {"quillora", "open/item-7"}, nullptr},
        Case{"scheme_with_more_letters", {"quillora", "quilloras://open"}, nullptr},
        Case{"invalid_utf8", {"quillora", "quillora://open/\xff"}, nullptr},
        Case{"replacement_character", {"quillora", "quillora://open/\xef\xbf\xbd"}, "quillora://open/%EF%BF%BD"}),
    [](const auto& info) { return std::string(info.param.title); });

TEST(DeepLinks, ALaterLinkReplacesTheEarlierOneAndBothAreAnnouncedInOrder) {
  Recorded recorded(settings_of(configured));
  recorded.state.find_deep_link_in_arguments({"quillora", "quillora://first"});
  // An argument that is no link leaves the current one in place and announces nothing, so only two
  // announcements are expected.
  recorded.state.find_deep_link_in_arguments({"quillora", "nothing"});
  recorded.state.find_deep_link_in_arguments({"quillora", "quillora://second"});
  EXPECT_EQ(recorded.state.current(), std::vector<std::string>{"quillora://second"});
  EXPECT_EQ(recorded.announced, (std::vector<std::string>{R"(["quillora://first"])", R"(["quillora://second"])"}));
}

TEST(DeepLinks, WithoutSettingsNothingIsEverRecognised) {
  Recorded recorded(std::nullopt);
  // The same arguments are recognised when the scheme is configured, so the missing settings alone
  // make the difference.
  recorded.state.find_deep_link_in_arguments({"quillora", "quillora://open/item-7"});
  EXPECT_EQ(recorded.state.current(), std::nullopt);
  EXPECT_TRUE(recorded.announced.empty());
}

TEST(DeepLinks, EveryProtocolOfAListConfiguresItsSchemesAndCapitalsInTheConfigurationNeverMatch) {
  // Here "desktop" is an array of protocols, where the other tests give a single object; both
  // forms must be read.
  Recorded recorded(settings_of({{"desktop", json::array({{{"schemes", {"first", "Upper"}}}, {{"schemes", {"second"}}}})}}));
  recorded.state.find_deep_link_in_arguments({"quillora", "second:x"});
  EXPECT_EQ(recorded.state.current(), std::vector<std::string>{"second:x"});
  recorded.state.find_deep_link_in_arguments({"quillora", "FIRST:y"});
  EXPECT_EQ(recorded.state.current(), std::vector<std::string>{"first:y"});
  // Parsing lowers the scheme to "upper", which is not equal to the configured "Upper", so the
  // link is ignored and "first:y" stays current.
  recorded.state.find_deep_link_in_arguments({"quillora", "Upper:z"});
  recorded.state.find_deep_link_in_arguments({"quillora", "quillora://open"});
  EXPECT_EQ(recorded.state.current(), std::vector<std::string>{"first:y"});
  // Only second:x and first:y were announced; the two unmatched links added nothing.
  EXPECT_EQ(recorded.announced.size(), 2u);
}

// Announcements from several threads leave in the order in which their links were stored: the
// last one announced is the one that stays current.
TEST(DeepLinks, ConcurrentRecognitionsAnnounceInTheOrderTheyStore) {
  // The recording vector has no lock of its own, so this test relies on the state running its
  // callback for one link at a time.
  Recorded recorded(settings_of(configured));
  std::vector<std::thread> threads;
  for (int i = 0; i < 8; ++i)
    threads.emplace_back([&, i] {
      for (int n = 0; n < 50; ++n)
        recorded.state.find_deep_link_in_arguments({"quillora", "quillora://t" + std::to_string(i) + "/" + std::to_string(n)});
    });
  for (auto& thread : threads) thread.join();
  // Eight threads with 50 links each make 400, so none may be lost. The assertion also ensures
  // that back() below has an element to return.
  ASSERT_EQ(recorded.announced.size(), 400u);
  // Which thread finishes last is unpredictable, so the last announcement is compared with the
  // stored link and not with a fixed text.
  EXPECT_EQ(json::array({(*recorded.state.current())[0]}).dump(), recorded.announced.back());
}

// "get_current" through the plug-in's command group of a running application.
json get_current(shell::Application& app) {
  auto plugin = app.plugins().find("deep-link");
  // The responder refers to this local promise, which is sound because the function waits for the
  // answer before it returns.
  std::promise<std::string> answer;
  bridge::CommandInvocation call;
  call.command = "get_current";
  call.key = "plugin:deep-link|get_current";
  call.body = bridge::JsonBody(json::object());
  call.responder = bridge::Responder([&](bridge::CommandReply reply) {
    // std::get throws if the reply is anything but JSON, so another kind of reply cannot pass as
    // an answer.
    answer.set_value(std::get<bridge::CommandReply::Json>(reply.value()).text);
  });
  // A true result means that the group took the command; the answer itself arrives through the
  // responder.
  EXPECT_TRUE(plugin->command_group()->handle(call));
  return json::parse(answer.get_future().get());
}

TEST(DeepLinks, GetCurrentAnswersNullBeforeAnyLinkAndTheArrayAfter) {
  auto& app = tests::windowless_application();
  ASSERT_TRUE(app.add_plugin(plugins::deep_link::init_deep_link()));
  EXPECT_EQ(get_current(app), nullptr);  // the test program was started without a link
  // Reaches the plug-in's own state by its type, so the link takes the same route as in the tests
  // above and get_current must then see it.
  app.state().find<DeepLinkState>()->find_deep_link_in_arguments({"quillora", "QUILLORA://open/item-7"});
  EXPECT_EQ(get_current(app), json::array({"quillora://open/item-7"}));

  // The group offers no other command, so nothing can declare the program as a scheme's handler.
  for (const char* command : {"register", "unregister", "is_registered"}) {
    bridge::CommandInvocation call;
    call.command = command;
    // False means that the group does not know the command. No responder is set, since no answer
    // is expected.
    EXPECT_FALSE(app.plugins().find("deep-link")->command_group()->handle(call)) << command;
  }
}

}  // namespace
