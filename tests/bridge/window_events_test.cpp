/*
 * Compares the JSON payload texts and the delivery scripts of window events with exact strings.
 * The second test registers one listener on a fake web view, emits the same event under both
 * scopes, and reads back the recorded scripts after each emit.
 */
#include "bridge/window_events.h"

#include <gtest/gtest.h>

#include "tests/bridge/fakes.h"

namespace quillora::bridge {
namespace {

TEST(WindowEvents, PayloadsAreScaledAndCompact) {
  // The last argument multiplies both numbers and keeps their sign: 10 and -20 at scale 2 give 20
  // and -40.
  EXPECT_EQ(move_payload(10, -20, 2), R"({"x":20,"y":-40})");
  EXPECT_EQ(resize_payload(800, 600, 1), R"({"width":800,"height":600})");
  EXPECT_EQ(resize_payload(640, 480, 2), R"({"width":1280,"height":960})");
  EXPECT_EQ(label_payload("main"), R"({"label":"main"})");
}

TEST(WindowEvents, DragEventsUseTheLabelRuleOnlyWhenTheWindowsWebViewsBearItsLabel) {
  auto app = std::make_shared<testing::FakeApplication>();
  auto main = app->add("main", "main");
  Events events;
  (void)events.register_page_listener(*main, "velto://drag-drop", EventTarget::any_label("main"), 1);
  // Discards whatever registration left behind, so the next comparison sees only the emitted
  // script.
  main->take_scripts();

  ASSERT_TRUE(emit_window_event(events, *app, "main", window_events::drag_drop, "{}", WebViewScope::window_rule));
  EXPECT_EQ(main->take_scripts(), std::vector{delivery_script("velto://drag-drop", "{}", {})});
  ASSERT_TRUE(emit_window_event(events, *app, "main", window_events::drag_drop, "{}",
                                WebViewScope::label_rule_when_labels_match));
  EXPECT_EQ(main->take_scripts(), std::vector{delivery_script("velto://drag-drop", "{}", std::vector<std::uint32_t>{0})});

  app->add("side", "main");  // a second web view of "main" under another label
  ASSERT_TRUE(emit_window_event(events, *app, "main", window_events::drag_drop, "{}",
                                WebViewScope::label_rule_when_labels_match));
  // The view labelled "side" breaks the label match, so the listener list is empty again.
  EXPECT_EQ(main->take_scripts(), std::vector{delivery_script("velto://drag-drop", "{}", {})});
}

}  // namespace
}  // namespace quillora::bridge
