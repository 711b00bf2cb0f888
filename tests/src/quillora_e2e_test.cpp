// The real program, and test builds of it with a changed context, run as child processes under
// the test's X server and session bus.
#include <gtest/gtest.h>

#include <filesystem>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "tests/src/launched.h"
#include "tests/src/x_server.h"
#include "tests/support/child_process.h"
#include "tests/support/http_server.h"

namespace {

using namespace std::chrono_literals;

tests::EnvironmentChanges with(tests::EnvironmentChanges env, const tests::EnvironmentChanges& more) {
  for (const auto& [name, value] : more) env[name] = value;
  return env;
}

std::string test_context(const nlohmann::json& changes) { return changes.dump(); }

// Whether the program got as far as its main window: the window's web view makes the website
// data directory below the test's data home. (Other tests may open windows on the same display
// meanwhile, so the display alone cannot tell.)
bool main_window_was_created(const tests::TemporaryHome& home) {
  return std::filesystem::is_directory(home.path() + "/data/com.quillora.app");
}

TEST(Quillora, WithoutADisplayEndsWithTheToolkitErrorAndStatus101) {
  tests::TemporaryHome home;
  const auto out = tests::run_child({QUILLORA_EXECUTABLE},
                                    with(home.environment(), {{"DISPLAY", std::nullopt}, {"WAYLAND_DISPLAY", std::nullopt}}),
                                    60s);
  ASSERT_FALSE(out.timed_out);
  EXPECT_EQ(out.status, 101);
  // The report: the thread, its number and the place on one line, then the message, then the
  // one-line hint, and nothing else.
  EXPECT_TRUE(out.err.starts_with("thread 'main' (")) << out.err;
  EXPECT_NE(out.err.find("\nFailed to initialize gtk backend!: "), std::string::npos) << out.err;
  EXPECT_NE(out.err.find("Cannot open display"), std::string::npos) << out.err;
  EXPECT_EQ(std::count(out.err.begin(), out.err.end(), '\n'), 3) << out.err;
}

TEST(Quillora, OpensTheMainWindowAndEndsWithZeroWhenItIsClosed) {
  tests::XServer x;
  ASSERT_TRUE(x.ok()) << "e2e tests run under xvfb-run";
  tests::TemporaryHome home;
  tests::Launched app({QUILLORA_EXECUTABLE}, home.environment());
  const auto window = x.wait_for_window(app.pid(), "Quillora", 60s);
  ASSERT_TRUE(window) << app.err();

  const auto geometry = x.geometry(*window);
  EXPECT_EQ(geometry.width, 1280u);
  EXPECT_EQ(geometry.height, 800u);
  const auto [screen_width, screen_height] = x.screen_size();
  EXPECT_EQ(geometry.x, (screen_width - 1280) / 2);
  EXPECT_EQ(geometry.y, (screen_height - 800) / 2);
  const auto hints = x.size_hints(*window);
  ASSERT_TRUE(hints.min_size);
  EXPECT_EQ(*hints.min_size, std::pair(800, 600));
  EXPECT_FALSE(hints.max_size);  // resizable
  const auto icon = x.icon(*window);
  ASSERT_GE(icon.size(), 2u);
  EXPECT_EQ(icon[0], 32u);
  EXPECT_EQ(icon[1], 32u);
  EXPECT_EQ(icon.size(), 2u + 32 * 32);

  x.request_close(*window);
  EXPECT_EQ(app.wait(30s), 0);
  EXPECT_EQ(app.err(), "");
}

// A settings entry that its plug-in cannot read, in a plug-in added by the setup hook: the window
// "main" exists already when start-up ends.
struct SetupFailure {
  const char* plugin;
  nlohmann::json entry;
  const char* reason;
};

class SetupHookFailure : public testing::TestWithParam<SetupFailure> {};

TEST_P(SetupHookFailure, EndsStartUpAfterTheMainWindowWithStatus101) {
  const auto& failure = GetParam();
  tests::HttpServer server;
  server.serve("/", "<title>front end</title>");
  ASSERT_TRUE(server.start());
  tests::TemporaryHome home;
  const auto out = tests::run_child(
      {QUILLORA_TEST_SHELL},
      with(home.environment(),
           {{"QUILLORA_TEST_CONTEXT",
             test_context({{"frontEndUrl", server.url("/")}, {"plugins", {{failure.plugin, failure.entry}}}})}}),
      60s);
  ASSERT_FALSE(out.timed_out);
  EXPECT_EQ(out.status, 101);
  const std::string message = fmt::format(
      "\nFailed to setup app: error encountered during setup hook: failed to initialize plugin `{0}`: "
      "Error deserializing 'plugins.{0}' within your Velto configuration: {1}\n",
      failure.plugin, failure.reason);
  EXPECT_NE(out.err.find(message), std::string::npos) << out.err;
  EXPECT_TRUE(out.err.starts_with("thread 'main' (")) << out.err;
  EXPECT_TRUE(main_window_was_created(home));
}

INSTANTIATE_TEST_SUITE_P(
    Plugins, SetupHookFailure,
    testing::Values(SetupFailure{"process", {{"unexpected", true}}, "invalid type: an object, expected null"},
                    SetupFailure{"process", 1, "invalid type: a number, expected null"},
                    SetupFailure{"updater", {{"endpoints", nlohmann::json::array()}}, "missing field `pubkey`"}),
    [](const auto& info) { return std::string(info.param.plugin) + std::to_string(info.index); });

// A settings entry that a plug-in registered by `run` cannot read: the shell's run ends while the
// plug-ins initialise, before any window.
class PluginInitializationFailure : public testing::TestWithParam<SetupFailure> {};

TEST_P(PluginInitializationFailure, EndsTheShellRunBeforeAnyWindowWithStatus101) {
  const auto& failure = GetParam();
  tests::TemporaryHome home;
  const auto out = tests::run_child(
      {QUILLORA_TEST_SHELL},
      with(home.environment(),
           {{"QUILLORA_TEST_CONTEXT", test_context({{"plugins", {{failure.plugin, failure.entry}}}})}}),
      60s);
  ASSERT_FALSE(out.timed_out);
  EXPECT_EQ(out.status, 101);
  const std::string message = fmt::format(
      ") failed at src/lib:43:10:\nerror while running velto application: PluginInitialization {{ plugin: \"{0}\", "
      "reason: \"Error deserializing 'plugins.{0}' within your Velto configuration: {1}\" }}\n",
      failure.plugin, failure.reason);
  EXPECT_NE(out.err.find(message), std::string::npos) << out.err;
  EXPECT_TRUE(out.err.starts_with("thread 'main' (")) << out.err;
  EXPECT_FALSE(main_window_was_created(home));
}

INSTANTIATE_TEST_SUITE_P(
    Plugins, PluginInitializationFailure,
    testing::Values(SetupFailure{"single-instance", true, "invalid type: a boolean, expected null"},
                    SetupFailure{"deep-link", {{"mobile", 1}}, "mobile: invalid type: a number, expected an array"}),
    [](const auto& info) { return std::to_string(info.index); });

TEST(Quillora, AMalformedCompiledInValueEndsTheContextCreationWithStatus101) {
  tests::TemporaryHome home;
  const auto out = tests::run_child({QUILLORA_BROKEN_CONTEXT_SHELL}, home.environment(), 60s);
  ASSERT_FALSE(out.timed_out);
  EXPECT_EQ(out.status, 101);
  EXPECT_TRUE(out.err.starts_with("thread 'generated velto context creation' (")) << out.err;
  EXPECT_NE(out.err.find(") failed at src/lib:42:14:\n"), std::string::npos) << out.err;
  EXPECT_TRUE(out.err.ends_with("\nthe generated Velto `Context` panicked during creation\n")) << out.err;
  EXPECT_FALSE(main_window_was_created(home));
}

}  // namespace

namespace {

// A WebDriver client (python3-selenium through WebKitWebDriver) started against the program;
// gives what the client script printed.
nlohmann::json drive(const std::optional<std::string>& automation) {
  tests::HttpServer server;
  server.serve("/", "<title>front end</title>");
  server.serve("/driven", "<title>driven page</title>");
  if (!server.start()) return {{"error", "no loopback port"}};
  tests::TemporaryHome home;
  const auto out = tests::run_child(
      {"/usr/bin/python3", QUILLORA_WEBDRIVER_SCRIPT, QUILLORA_TEST_SHELL, server.url("/driven")},
      with(home.environment(), {{"VELTO_WEBVIEW_AUTOMATION", automation},
                                {"QUILLORA_TEST_CONTEXT", test_context({{"frontEndUrl", server.url("/")}})}}),
      180s);
  if (out.timed_out) return {{"timed_out", true}};
  const auto lines = out.out.substr(0, out.out.find('\n'));
  return nlohmann::json::parse(lines, nullptr, false);
}

TEST(Quillora, AWebDriverSessionDrivesTheMainWindowWhenAutomationIsAllowed) {
  const auto result = drive("true");
  EXPECT_EQ(result, nlohmann::json({{"title", "driven page"}})) << result.dump();
}

class AutomationRefused : public testing::TestWithParam<std::optional<std::string>> {};

TEST_P(AutomationRefused, StartsNoSession) {
  const auto result = drive(GetParam());
  ASSERT_TRUE(result.is_object()) << result.dump();
  // The client was told that no session could start (and did not just wait).
  EXPECT_TRUE(result.contains("error")) << result.dump();
  EXPECT_FALSE(result.contains("title") || result.contains("timed_out")) << result.dump();
}

INSTANTIATE_TEST_SUITE_P(Values, AutomationRefused,
                         testing::Values(std::nullopt, std::optional<std::string>("TRUE"),
                                         std::optional<std::string>("1"), std::optional<std::string>("")),
                         [](const auto& info) {
                           return info.param ? (info.param->empty() ? std::string("empty") : "value_" + *info.param)
                                             : std::string("unset");
                         });

}  // namespace
