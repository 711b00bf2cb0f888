// The update check called by a real page through the page bridge: the page of the window "main"
// asks "plugin:updater|check", the updater asks a local HTTPS endpoint, and the page receives the
// result whose "rid" names the pending update in its web view's resource table.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "context/application_context.h"
#include "plugins/updater/pending_update.h"
#include "plugins/updater/updater_plugin.h"
#include "shell/application.h"
#include "shell/main_loop.h"
#include "shell/web_view.h"
#include "shell/window.h"
#include "tests/support/http_server.h"
#include "tests/support/test_authority.h"
#include "tests/support/web_view_fixture.h"

namespace {

using namespace quillora;
using nlohmann::json;
using namespace std::chrono_literals;

class UpdateCheckFromThePage : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    data_home_ = new std::filesystem::path(std::filesystem::temp_directory_path() /
                                           ("quillora-updater-gui-" + std::to_string(getpid())));
    setenv("XDG_DATA_HOME", data_home_->c_str(), 1);
    setenv("XDG_CACHE_HOME", (*data_home_ / "cache").c_str(), 1);
    authority_ = new tests::TestAuthority();
    setenv("SSL_CERT_FILE", authority_->certificate().c_str(), 1);
  }
  static void TearDownTestSuite() {
    delete authority_;
    std::error_code ignored;
    std::filesystem::remove_all(*data_home_, ignored);
  }

  void SetUp() override {
    tests::ensure_gtk();
    shell::MainLoop::get().bind_to_current_thread();
    shell::MainLoop::get().reopen();
    page_.serve("/", "<title>front end</title>");
    ASSERT_TRUE(page_.start());
    endpoint_ = std::make_unique<tests::HttpServer>(authority_->issue());
    endpoint_->serve("/desktop/latest.json", manifest_, "application/json");
    ASSERT_TRUE(endpoint_->start());

    auto context = context::build_application_context(context::AssetTable{});
    ASSERT_TRUE(context) << context.error().message;
    context->config.build.front_end_url = *url::parse(page_.url("/"));
    auto& updater = context->config.plugins["updater"];
    updater["endpoints"] = {endpoint_->url("/desktop/latest.json")};
    app_.emplace(std::make_unique<context::ApplicationContext>(std::move(*context)), "test-invoke-key-000000",
                 shell::StartEnvironment{});
    auto window = shell::create_window(*app_, app_->config().app.windows.front());
    ASSERT_TRUE(window) << window.error().message;
    window_ = *window;
    ASSERT_TRUE(tests::spin_until([&] { return !webkit_web_view_is_loading(view()); }, 20s));
    ASSERT_TRUE(app_->add_plugin(plugins::updater::build_updater()));
  }

  void TearDown() override {
    if (window_) window_->destroy();
    window_.reset();
    app_.reset();
  }

  WebKitWebView* view() const { return window_->web_view()->widget(); }
  // Calls `command` of the updater from the page with `arguments` (a script expression): its
  // result, or {"rejected": error} when the call fails.
  json invoke(std::string_view command, std::string_view arguments) {
    return tests::evaluate(view(),
                           "try { return await window.__VELTO_INTERNALS__.invoke('plugin:updater|" + std::string(command) +
                               "', " + std::string(arguments) + "); } catch (error) { return {rejected: error}; }",
                           20s);
  }

  static inline std::filesystem::path* data_home_ = nullptr;
  static inline tests::TestAuthority* authority_ = nullptr;
  const std::string manifest_ =
      R"({"version":"0.2.0","notes":"Faster","pub_date":"2025-06-01T10:00:00Z",)"
      R"("platforms":{"linux-x86_64-appimage":{"url":"https://127.0.0.1/Quillora.AppImage.tar.gz","signature":"c2ln"}}})";
  tests::HttpServer page_;
  std::unique_ptr<tests::HttpServer> endpoint_;
  std::optional<shell::Application> app_;
  std::shared_ptr<shell::Window> window_;
};

TEST_F(UpdateCheckFromThePage, ThePageReceivesTheResultAndItsRidNamesThePendingUpdate) {
  const auto result = invoke("check", "{}");
  ASSERT_TRUE(result.is_object() && result.contains("rid")) << result;
  const json expected = {{"rid", result["rid"]},
                         {"currentVersion", "0.1.7"},
                         {"version", "0.2.0"},
                         {"date", "2025-06-01T10:00:00Z"},
                         {"body", "Faster"},
                         {"rawJson", json::parse(manifest_)}};
  EXPECT_EQ(result, expected);

  auto& resources = window_->web_view()->resources();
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
  const auto unknown = invoke("status", "{}");
  EXPECT_EQ(unknown, json({{"rejected", "Command plugin:updater|status not allowed by ACL"}}));
}

}  // namespace
