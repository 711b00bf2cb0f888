#include "bridge/init_scripts.h"

#include <gtest/gtest.h>

namespace quillora::bridge {
namespace {

bool contains(std::string_view text, std::string_view part) { return text.find(part) != std::string::npos; }

TEST(InitScripts, RendersEveryScriptInItsOrder) {
  const InitScripts rendered("k'ey\\", {{"opener", "console.log('opener');"}, {"event", std::string(event_group_script())}});
  const auto scripts = rendered.for_web_view("main", "view \"1\"");
  ASSERT_EQ(scripts.size(), 7u);

  EXPECT_EQ(scripts[0], message_handler_binding_script());
  EXPECT_FALSE(contains(scripts[0], "messageHandlers")) << "the page's world has no message handler";
  EXPECT_TRUE(contains(message_handler_world_script(), "window.webkit.messageHandlers.ipc"));
  EXPECT_TRUE(contains(scripts[1], "'isVelto'"));
  EXPECT_TRUE(contains(scripts[2], R"(const invokeKey = 'k\'ey\\';)")) << "the key is written as a literal";
  EXPECT_TRUE(contains(scripts[2], "const osName = 'linux';"));
  EXPECT_TRUE(contains(scripts[2], "const fetchChannelDataCommand = 'plugin:__VELTO_CHANNEL__|fetch';"));
  EXPECT_FALSE(contains(scripts[2], "__QUILLORA_")) << "every placeholder is filled";
  EXPECT_TRUE(contains(scripts[3], R"(currentWindow: { label: "main" })"));
  EXPECT_TRUE(contains(scripts[3], R"(currentWebview: { label: "view \"1\"" })"));

  const auto& bundle = scripts[4];
  const auto pattern = bundle.find("__VELTO_PATTERN__");
  const auto dispatch = bundle.find("'ipc'");
  const auto core = bundle.find("function invoke(");
  const auto delivery = bundle.find("__internal_unstable_listeners_function_id__");
  EXPECT_TRUE(pattern < dispatch && dispatch < core && core < delivery && delivery != std::string::npos);

  EXPECT_EQ(scripts[5], "(function () {\nconsole.log('opener');\n})();");
  EXPECT_TRUE(scripts[6].starts_with("(function () {\n"));
  EXPECT_TRUE(contains(scripts[6], "__VELTO_EVENT_PLUGIN_INTERNALS__"));
}

TEST(InitScripts, OnlyTheMetadataDiffersBetweenWebViews) {
  const InitScripts rendered("key", {});
  const auto a = rendered.for_web_view("main", "main");
  const auto b = rendered.for_web_view("other", "side");
  ASSERT_EQ(a.size(), 5u);
  ASSERT_EQ(b.size(), 5u);
  for (std::size_t i = 0; i < a.size(); ++i) EXPECT_EQ(a[i] == b[i], i != 3) << i;
}

}  // namespace
}  // namespace quillora::bridge
