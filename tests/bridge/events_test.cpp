/*
 * Pins down the rule for event names, the JSON form of targets, the filters that choose receivers,
 * and `Events`, which ties them together. Registering a page listener runs a script in its web
 * view and adds an entry to the table; an emission filters the entries of its name and runs one
 * delivery script in each web view that has some. The fake web views record these scripts, so
 * tests that compare deliveries first call `take_scripts()` to discard those of the registrations.
 */
#include "bridge/events.h"

#include <gtest/gtest.h>

#include "tests/bridge/fakes.h"

namespace quillora::bridge {
namespace {

using testing::FakeApplication;

// Letters and digits are meant in the Unicode sense, so a Roman numeral and a fraction pass while
// an emoji does not. The empty name holds no character to refuse and is valid.
TEST(EventName, AcceptsLettersDigitsAndFourMarks) {
  struct Case {
    std::string_view name;
    bool valid;
  } cases[] = {
      {"", true},
      {"velto://close-requested", true},
      {"deep-link://new-url", true},
      {"a_b:c/d-e", true},
      {"\xC3\xA9v\xC3\xA9nement", true},       // Latin letters with accents
      {"\xE4\xBA\x8B\xE4\xBB\xB6", true},      // CJK ideographs
      {"\xD9\xA3\xE2\x85\xA2\xC2\xBD", true},  // Arabic-Indic three, Roman numeral three, one half
      {"a.b", false},
      {"a b", false},
      {"a*", false},
      {"\xF0\x9F\x98\x80", false},  // an emoji
      {"\xFF", false},
  };
  for (const auto& c : cases) EXPECT_EQ(is_valid_event_name(c.name), c.valid) << c.name;
}

// Writing is compared as text, so the order of the members counts; reading takes `label` before
// `kind` as well.
TEST(EventTarget, WritesKindFirstAndReadsAnyOrder) {
  EXPECT_EQ(EventTarget::window("main").to_json(), R"({"kind":"Window","label":"main"})");
  EXPECT_EQ(EventTarget::any().to_json(), R"({"kind":"Any"})");
  EXPECT_EQ(EventTarget::app().to_json(), R"({"kind":"App"})");
  EXPECT_EQ(EventTarget::any_label("a\"b").to_json(), R"({"kind":"AnyLabel","label":"a\"b"})");

  // A row sets either `target` or `error`; an empty `target` sends it to the error branch below. A
  // label is ignored where the kind has none, as with `Any`, but must be a string where the kind
  // needs one.
  struct Case {
    std::string_view json;
    std::optional<EventTarget> target;
    std::string_view error;
  } cases[] = {
      {R"({"label":"main","kind":"WebviewWindow"})", EventTarget::webview_window("main"), ""},
      {R"({"kind":"Webview","label":"w"})", EventTarget::webview("w"), ""},
      {R"({"kind":"Any","label":"ignored"})", EventTarget::any(), ""},
      {R"({"kind":"Nope"})", std::nullopt,
       "unknown variant `Nope`, expected one of `Any`, `AnyLabel`, `App`, `Window`, `Webview`, `WebviewWindow`"},
      {R"({"kind":"Window"})", std::nullopt, "missing field `label`"},
      {R"({"kind":"Window","label":3})", std::nullopt, "invalid type: integer `3`, expected a string"},
      {R"({})", std::nullopt, "missing field `kind`"},
      {R"("Any")", std::nullopt, R"(invalid type: string "Any", expected internally tagged enum EventTarget)"},
  };
  for (const auto& c : cases) {
    auto target = EventTarget::from_json(nlohmann::json::parse(c.json));
    if (c.target) {
      ASSERT_TRUE(target) << c.json;
      EXPECT_EQ(*target, *c.target);
    } else {
      ASSERT_FALSE(target) << c.json;
      EXPECT_EQ(target.error().message, c.error);
    }
  }
}

// Which registered targets each kind of emission reaches, one row per emission.
TEST(EventFilter, ChoosesReceiversByRegisteredTarget) {
  // The order matters: the letter at each position of `reached` belongs to the target at the same
  // position here, so a new target needs a new letter in every row.
  const std::vector<EventTarget> registered = {
      EventTarget::any(),          EventTarget::any_label("main"), EventTarget::app(),
      EventTarget::window("main"), EventTarget::webview("main"),   EventTarget::webview_window("main"),
      EventTarget::window("other"), EventTarget::any_label("other"),
  };
  struct Case {
    std::string_view name;
    EventFilter filter;
    // For `to Window main`, `xx.x....` reads: Any, AnyLabel main and Window main are reached,
    // while Webview main is not, although it has the same label. The window rule gives `x..x.x..`:
    // it takes Window and WebviewWindow but, unlike the label rule, leaves out AnyLabel main.
    std::string_view reached;  // one letter per registered target: x reached, . not
  } cases[] = {
      {"emit", EventFilter::everyone(), "xxxxxxxx"},
      {"to Any", EventFilter::to(EventTarget::any()), "xxxxxxxx"},
      {"to AnyLabel main", EventFilter::to(EventTarget::any_label("main")), "xx.xxx.."},
      {"to App", EventFilter::to(EventTarget::app()), "x.x....."},
      {"to Window main", EventFilter::to(EventTarget::window("main")), "xx.x...."},
      {"to Webview main", EventFilter::to(EventTarget::webview("main")), "xx..x..."},
      {"to WebviewWindow main", EventFilter::to(EventTarget::webview_window("main")), "xx...x.."},
      {"window rule main", EventFilter::window_rule("main"), "x..x.x.."},
      {"label rule main", EventFilter::label_rule("main"), "xx.xxx.."},
  };
  for (const auto& c : cases) {
    std::string reached;
    for (const auto& target : registered) reached += c.filter.passes(target) ? 'x' : '.';
    EXPECT_EQ(reached, c.reached) << c.name;
  }
}

// `app` must stay declared before the two web views, whose initializers call it. Each test gets a
// fresh `events`, so listener ids start at 0 again.
struct EventsTest : ::testing::Test {
  std::shared_ptr<FakeApplication> app = std::make_shared<FakeApplication>();
  std::shared_ptr<testing::FakeWebView> main = app->add("main", "main");
  std::shared_ptr<testing::FakeWebView> other = app->add("other", "other");
  Events events;
};

TEST_F(EventsTest, ListenerIdsCountAcrossWebViewsAndTheListenScriptRecordsThem) {
  // The last argument is the page's handler id, the returned number the listener id. The second
  // registration gets 1 although it is in another web view.
  EXPECT_EQ(events.register_page_listener(*main, "velto://resize", EventTarget::window("main"), 77), 0u);
  EXPECT_EQ(events.register_page_listener(*other, "velto://resize", EventTarget::any(), 78), 1u);
  EXPECT_EQ(main->scripts(), std::vector{listen_script("velto://resize", EventTarget::window("main"), 0, 77)});
  EXPECT_NE(main->scripts()[0].find(R"(value: { target: {"kind":"Window","label":"main"}, handlerId: 77 })"),
            std::string::npos);

  // The failed registration used id 2 without leaving a table entry, so the next one gets 3.
  other->set_fail_evaluation(true);
  EXPECT_FALSE(events.register_page_listener(*other, "e", EventTarget::any(), 1));
  EXPECT_TRUE(events.table().entries("other", "e").empty());
  other->set_fail_evaluation(false);
  EXPECT_EQ(events.register_page_listener(*other, "e", EventTarget::any(), 1), 3u) << "the failed id stays used";
}

TEST_F(EventsTest, EmissionSendsEachListeningWebViewOneScriptWithItsIds) {
  (void)events.register_page_listener(*main, "e", EventTarget::any(), 10);            // 0
  (void)events.register_page_listener(*main, "e", EventTarget::app(), 11);            // 1
  (void)events.register_page_listener(*main, "e", EventTarget::window("main"), 12);   // 2
  (void)events.register_page_listener(*other, "e", EventTarget::window("main"), 13);  // 3
  (void)events.register_page_listener(*other, "unrelated", EventTarget::any(), 14);   // 4
  main->take_scripts();
  other->take_scripts();

  // Ids 0 (Any) and 2 (Window main) pass the filter and 1 (App) does not. `other` is reached
  // through id 3, because the filter looks at the target a listener registered with, not at the
  // web view it lives in.
  ASSERT_TRUE(events.emit_event_to(*app, EventTarget::window("main"), "e", R"({"x":1})"));
  EXPECT_EQ(main->take_scripts(),
            std::vector<std::string>{"(function () { const fn = window['__internal_unstable_listeners_function_id__']; "
                                     "fn && fn({event: 'e', payload: {\"x\":1}}, [0,2]) })()"});
  EXPECT_EQ(other->take_scripts(), std::vector{delivery_script("e", R"({"x":1})", std::vector<std::uint32_t>{3})});

  // Any and App pass, which gives ids 0 and 1 in `main`. `other` has an entry for `e` but none
  // that passes, so its script still runs, with no ids.
  ASSERT_TRUE(events.emit_event_to(*app, EventTarget::app(), "e", "null"));
  EXPECT_EQ(main->take_scripts(), std::vector{delivery_script("e", "null", std::vector<std::uint32_t>{0, 1})});
  EXPECT_EQ(other->take_scripts(), std::vector{delivery_script("e", "null", {})}) << "a listening view gets the empty list";

  ASSERT_TRUE(events.emit_event(*app, "nobody", "null"));
  EXPECT_TRUE(main->scripts().empty());
  EXPECT_TRUE(other->scripts().empty());
}

TEST_F(EventsTest, UnlistenForgetsTheNameWithItsLastEntry) {
  (void)events.register_page_listener(*main, "e", EventTarget::any(), 10);
  (void)events.register_page_listener(*main, "e", EventTarget::any(), 11);
  main->take_scripts();
  // Only this removal finds its entry. The next two miss, one by an unknown id and one by a name
  // that does not belong to id 1, and change nothing.
  events.remove_page_listener("e", 0);
  events.remove_page_listener("e", 99);
  events.remove_page_listener("other-name", 1);
  ASSERT_EQ(events.table().entries("main", "e").size(), 1u);
  events.remove_page_listener("e", 1);
  // Without an entry for the name the view is skipped altogether, unlike a view whose entries are
  // merely filtered out, which gets a script with an empty list.
  ASSERT_TRUE(events.emit_event(*app, "e", "null"));
  EXPECT_TRUE(main->scripts().empty()) << "no script at all once the last listener went";
}

// `main` is served before `other`; its error becomes the result of the emission, and `other` gets
// no script although its own evaluation would work.
TEST_F(EventsTest, FirstFailedDeliveryEndsTheEmission) {
  (void)events.register_page_listener(*main, "e", EventTarget::any(), 10);
  (void)events.register_page_listener(*other, "e", EventTarget::any(), 11);
  main->take_scripts();
  other->take_scripts();
  main->set_fail_evaluation(true);
  auto sent = events.emit_event(*app, "e", "1");
  ASSERT_FALSE(sent);
  EXPECT_EQ(sent.error().message, "web view main is gone");
  EXPECT_TRUE(other->scripts().empty());
}

// The refusal comes back as an error that quotes the name, in a wording different from the one the
// page commands use.
TEST_F(EventsTest, NativeEmissionRefusesInvalidNames) {
  auto sent = events.emit_event_to(*app, EventTarget::any(), "bad name", "null");
  ASSERT_FALSE(sent);
  EXPECT_EQ(sent.error().message, "only alphanumeric, '-', '/', ':', '_' permitted for event names: bad name");
}

TEST_F(EventsTest, PageListenersThatKeepAWindowOpen) {
  (void)events.register_page_listener(*other, "velto://close-requested", EventTarget::any(), 1);
  (void)events.register_page_listener(*other, "velto://close-requested", EventTarget::any_label("main"), 2);
  // Any and AnyLabel main do not count here, though an emission to everyone would reach both.
  EXPECT_FALSE(events.has_page_listener("velto://close-requested", "main"));
  (void)events.register_page_listener(*other, "velto://close-requested", EventTarget::webview_window("main"), 3);
  EXPECT_TRUE(events.has_page_listener("velto://close-requested", "main"));
  // The label in the registered target decides, not the web view that holds the listener: all
  // three live in `other`, yet only `main` is kept open.
  EXPECT_FALSE(events.has_page_listener("velto://close-requested", "other"));
  // Removing the web view drops its entries, so a closed page no longer holds the window of
  // another label open.
  events.table().remove_web_view("other");
  EXPECT_FALSE(events.has_page_listener("velto://close-requested", "main"));
}

}  // namespace
}  // namespace quillora::bridge
