// The update check called by a real page through the page bridge: the page of the window "main"
// asks "plugin:updater|check", the updater asks a local HTTPS endpoint, and the page receives the
// result whose "rid" names the pending update in its web view's resource table.
#include <gtest/gtest.h>

#include <cstdlib>

#include "context/application_context.h"
#include "plugins/updater/pending_update.h"
#include "plugins/updater/updater_plugin.h"
#include "shell/application.h"
#include "shell/web_view.h"
#include "shell/window.h"
#include "tests/support/http_server.h"
#include "tests/support/shell_window.h"
#include "tests/support/test_authority.h"
#include "tests/support/web_view_fixture.h"

namespace {

using namespace quillora;
using nlohmann::json;
using namespace std::chrono_literals;

class UpdateCheckFromThePage : public testing::Test {
 protected:
  // Runs once, before any server or window exists, so the certificate variable is in place by the
  // time the updater connects. The authority has to outlive every test, because each SetUp issues
  // a certificate from it.
  static void SetUpTestSuite() {
    tests::keep_website_data_below_the_test();
    authority_ = new tests::TestAuthority();
    setenv("SSL_CERT_FILE", authority_->certificate().c_str(), 1);
  }
  static void TearDownTestSuite() { delete authority_; }

  // Both servers start before the shell opens, since the window needs the page's address and the
  // configuration needs the endpoint's.
  void SetUp() override {
    page_.serve("/", "<title>front end</title>");
    ASSERT_TRUE(page_.start());
    endpoint_ = std::make_unique<tests::HttpServer>(authority_->issue());
    endpoint_->serve("/desktop/latest.json", manifest_, "application/json");
    ASSERT_TRUE(endpoint_->start());
    // open() returns an error text, and an empty one means success. An ASSERT inside the callback
    // leaves just the callback, not SetUp.
    ASSERT_EQ(shell_.open(
                  page_.url("/"),
                  [](shell::Application& app) { ASSERT_TRUE(app.add_plugin(plugins::updater::build_updater())); },
                  [&](context::ApplicationContext& context) {
                    // The braces make a JSON array with this one address, which replaces the
                    // configured endpoints.
                    context.config.plugins["updater"]["endpoints"] = {endpoint_->url("/desktop/latest.json")};
                  }),
              "");
  }

  WebKitWebView* view() const { return shell_.view(); }

  // Calls `command` of the updater from the page with `arguments` (a script expression): its
  // result, or {"rejected": error} when the call fails.
  json invoke(std::string_view command, std::string_view arguments) {
    // The script catches the rejection and returns it as a value, so a test can compare the
    // refusal like any other result. The arguments are pasted in as script, which is why
    // "{timeout: -1}" needs no quoted key.
    return tests::evaluate(view(),
                           "try { return await window.__VELTO_INTERNALS__.invoke('plugin:updater|" + std::string(command) +
                               "', " + std::string(arguments) + "); } catch (error) { return {rejected: error}; }",
                           20s);
  }

  static inline tests::TestAuthority* authority_ = nullptr;
  // The platform key must be the target the updater looks for; the test finds it again as the
  // pending update's target.
  const std::string manifest_ =
      R"({"version":"0.2.0","notes":"Faster","pub_date":"2025-06-01T10:00:00Z",)"
      R"("platforms":{"linux-x86_64-appimage":{"url":"https://127.0.0.1/Quillora.AppImage.tar.gz","signature":"c2ln"}}})";
  tests::HttpServer page_;
  std::unique_ptr<tests::HttpServer> endpoint_;
  // Declared last and so destroyed first: the window goes before the servers it talks to.
  tests::ShellWindow shell_;
};

TEST_F(UpdateCheckFromThePage, ThePageReceivesTheResultAndItsRidNamesThePendingUpdate) {
  const auto result = invoke("check", "{}");
  ASSERT_TRUE(result.is_object() && result.contains("rid")) << result;
  // The rid is copied from the answer because its value is not fixed. Everything else must match
  // exactly, so an extra member fails the comparison too.
  const json expected = {{"rid", result["rid"]},
                         {"currentVersion", "0.1.7"},
                         {"version", "0.2.0"},
                         {"date", "2025-06-01T10:00:00Z"},
                         {"body", "Faster"},
                         {"rawJson", json::parse(manifest_)}};
  EXPECT_EQ(result, expected);

  auto& resources = shell_.window()->web_view()->resources();
  // The lookup uses the page's number and the expected type, in the table of the same web view
  // that made the call.
  const auto update = resources.get<plugins::updater::PendingUpdate>(result["rid"].get<shell::ResourceId>());
  ASSERT_TRUE(update) << update.error().message;
  EXPECT_EQ((*update)->download_url.href(), "https://127.0.0.1/Quillora.AppImage.tar.gz");
  EXPECT_EQ((*update)->target, "linux-x86_64-appimage");
  // Each check keeps one more pending update; closing one leaves the other.
  const auto second = invoke("check", "{}");
  ASSERT_TRUE(second.contains("rid")) << second;
  EXPECT_NE(second["rid"], result["rid"]);
  EXPECT_TRUE(resources.close(result["rid"].get<shell::ResourceId>()));
  EXPECT_TRUE(resources.get<plugins::updater::PendingUpdate>(second["rid"].get<shell::ResourceId>()));
}

TEST_F(UpdateCheckFromThePage, ArgumentsThatDoNotDecodeAreRefusedWithTheBridgesText) {
  const auto result = invoke("check", "{timeout: -1}");
  EXPECT_EQ(result, json({{"rejected", "invalid args `timeout` for command `check`: invalid value: integer `-1`, expected u64"}}));
  // A command the updater does not offer is turned away by the access check, with its text rather
  // than a decoding error.
  const auto unknown = invoke("status", "{}");
  EXPECT_EQ(unknown, json({{"rejected", "Command plugin:updater|status not allowed by ACL"}}));
}

}  // namespace
