// The updater's download and install commands called by a page in the shell's real web view: the
// progress messages on the page's channel, the downloaded package in the web view's resource
// table until an installation takes it, a program file replaced on disk, and the failures that
// leave it as it was.
#include <gtest/gtest.h>

#include "plugins/updater/pending_update.h"
#include "plugins/updater/updater_plugin.h"
#include "shell/web_view.h"
#include "standards/base64/base64.h"
#include "tests/plugins/updater/install_fixtures.h"
#include "tests/standards/minisign/minisign_tool.h"
#include "tests/support/child_process.h"
#include "tests/support/http_server.h"
#include "tests/support/shell_window.h"
#include "tests/support/web_view_fixture.h"

namespace {

using namespace quillora;
using nlohmann::json;
namespace updater = plugins::updater;

class InstallCommands : public ::testing::Test {
 protected:
  void SetUp() override {
    tests::keep_website_data_below_the_test();
    old_program_ = tests::read_bytes("/bin/false");
    new_program_ = tests::read_bytes("/bin/true");
    tests::write_bytes(target_, old_program_, 0755);
    server_.serve("/", "<title>front end</title>");
    server_.serve("/package", std::string(new_program_.begin(), new_program_.end()), "application/octet-stream");
    ASSERT_TRUE(server_.start());
    ASSERT_EQ(shell_.open(server_.url("/"), [](shell::Application& app) {
      auto added = app.add_plugin(updater::build_updater());
      ASSERT_TRUE(added) << added.error().message;
    }), "");
  }

  // Adds a pending update of the served package, signed for `signed_version`, to the page's table.
  shell::ResourceId add_update(std::string_view signed_version = "1.2.0") {
    auto update = std::make_shared<updater::PendingUpdate>();
    update->current_version = "0.1.7";
    update->version = "1.2.0";
    update->download_url = *url::parse(server_.url("/package"));
    update->pubkey = base64::encode(minisign_.public_key_file());
    update->signature = base64::encode(minisign_.sign(new_program_, fmt::format("timestamp:1\tversion:{}", signed_version)));
    update->dangerous_insecure_transport_protocol = true;
    update->executable_path = target_.string();
    return shell_.window()->web_view()->resources().add(std::move(update));
  }

  // Calls `command` with `arguments` (and a channel "onEvent" when `with_channel`): the answer as
  // {ok: value} or {error: text}, and the channel's messages in index order.
  json call(std::string_view command, const json& arguments, bool with_channel = false) {
    return tests::evaluate(shell_.view(), fmt::format(R"(
      const i = window.__VELTO_INTERNALS__;
      const messages = [];
      const args = {{}};
      if ({}) args.onEvent = '__CHANNEL__:' + i.transformCallback((m) => messages.push(m));
      Object.assign(args, {});
      const answer = await i.invoke('plugin:updater|{}', args).then((ok) => ({{ok}}), (error) => ({{error}}));
      await new Promise((resolve) => setTimeout(resolve, 100));
      messages.sort((a, b) => a.index - b.index);
      return {{answer, messages: messages.map((m) => m.end ? 'end' : m.message)}};
    )", with_channel ? "true" : "false", arguments.dump(), command), std::chrono::seconds(20));
  }

  void expect_old_program() const {
    EXPECT_EQ(tests::read_bytes(target_), old_program_);
    EXPECT_EQ(tests::mode_of(target_), 0755u);
  }

  tests::ScratchDirectory scratch_;
  std::filesystem::path target_ = scratch_.make("apps") / "Quillora.AppImage";
  tests::Package old_program_, new_program_;
  tests::MinisignTool minisign_;
  tests::HttpServer server_;
  tests::ShellWindow shell_;
};

TEST_F(InstallCommands, DownloadThenInstallReplacesTheProgramAndTakesThePackage) {
  const auto update = add_update();
  const auto downloaded = call("download", {{"rid", update}}, true);
  ASSERT_TRUE(downloaded["answer"].contains("ok")) << downloaded;
  const auto package = downloaded["answer"]["ok"];
  ASSERT_TRUE(package.is_number()) << downloaded;
  const auto& messages = downloaded["messages"];
  ASSERT_GE(messages.size(), 4u) << downloaded;
  EXPECT_EQ(messages[0], json::parse(fmt::format(R"({{"event":"Started","data":{{"contentLength":{}}}}})", new_program_.size())));
  std::size_t received = 0;
  for (std::size_t m = 1; m + 2 < messages.size(); ++m) received += messages[m]["data"]["chunkLength"].get<std::size_t>();
  EXPECT_EQ(received, new_program_.size());
  EXPECT_EQ(messages[messages.size() - 2], json::parse(R"({"event":"Finished"})"));
  EXPECT_EQ(messages.back(), "end");
  expect_old_program();

  EXPECT_EQ(call("install", {{"updateRid", update}, {"bytesRid", package}, {"restartAfterInstall", true}})["answer"],
            json::parse(R"({"ok": null})"));
  EXPECT_EQ(tests::read_bytes(target_), new_program_);
  EXPECT_EQ(tests::run_child({target_.string()}).status, 0);

  EXPECT_EQ(call("install", {{"updateRid", update}, {"bytesRid", package}})["answer"],
            json({{"error", fmt::format("The resource id {} is invalid.", package.get<std::uint32_t>())}}));
  EXPECT_TRUE(call("download", {{"rid", update}}, true)["answer"]["ok"].is_number()) << "the pending update stays";
}

TEST_F(InstallCommands, InstallVerifiesAgainstItsPendingUpdateAndKeepsBothOnFailure) {
  const auto good = add_update();
  const auto tampered = add_update("1.2.1");
  const auto package = call("download", {{"rid", good}}, true)["answer"]["ok"];
  ASSERT_TRUE(package.is_number());
  EXPECT_EQ(call("install", {{"updateRid", tampered}, {"bytesRid", package}})["answer"]["error"],
            "The update was signed for version 1.2.1 but the update endpoint announced version 1.2.0. The endpoint "
            "response may have been tampered with to force installing a different release.");
  expect_old_program();
  EXPECT_EQ(call("install", {{"updateRid", good}, {"bytesRid", package}})["answer"], json::parse(R"({"ok": null})"));
  EXPECT_EQ(tests::read_bytes(target_), new_program_);
}

TEST_F(InstallCommands, DownloadAndInstallVerifiesOnceAndInstalls) {
  const auto tampered = add_update("1.2.1");
  const auto refused = call("download_and_install", {{"rid", tampered}}, true);
  EXPECT_EQ(refused["answer"]["error"],
            "The update was signed for version 1.2.1 but the update endpoint announced version 1.2.0. The endpoint "
            "response may have been tampered with to force installing a different release.");
  EXPECT_EQ(refused["messages"][refused["messages"].size() - 2], json::parse(R"({"event":"Finished"})"));
  expect_old_program();

  const auto installed = call("download_and_install", {{"rid", add_update()}, {"headers", json::array()}}, true);
  EXPECT_EQ(installed["answer"], json::parse(R"({"ok": null})"));
  EXPECT_EQ(tests::read_bytes(target_), new_program_);
  EXPECT_EQ(shell_.window()->web_view()->resources().size(), 2u) << "two pending updates, no package";
}

TEST_F(InstallCommands, ArgumentsAndResourcesAreCheckedBeforeAnythingRuns) {
  const auto update = add_update();
  const std::pair<std::string, json> cases[] = {
      {"download", {{"rid", 4000000000u}}},
      {"install", {{"updateRid", update}, {"bytesRid", update}}},
      {"install", {{"updateRid", update}, {"bytesRid", 1}, {"restartAfterInstall", "yes"}}},
      {"download", {{"rid", update}, {"onEvent", "channel"}}},
      {"download", {{"rid", update}, {"headers", json::array({json::array({"X-A", 1})})}}},
  };
  for (const auto& [command, arguments] : cases) {
    SCOPED_TRACE(command + " " + arguments.dump());
    const auto answer = call(command, arguments, !arguments.contains("onEvent"))["answer"];
    EXPECT_TRUE(answer.contains("error")) << answer;
  }
  EXPECT_EQ(call("download", {{"rid", 4000000000u}}, true)["answer"]["error"], "The resource id 4000000000 is invalid.");
  EXPECT_EQ(call("install", {{"updateRid", update}, {"bytesRid", update}})["answer"]["error"],
            fmt::format("The resource id {} is invalid.", update));
  EXPECT_EQ(call("install", {{"updateRid", update}, {"bytesRid", 1}, {"restartAfterInstall", "yes"}})["answer"]["error"],
            "invalid args `restartAfterInstall` for command `install`: invalid type: string \"yes\", expected a boolean");
  expect_old_program();
}

}  // namespace
