// "plugin:opener|open_url" as the running application serves it, with the real grant tables and
// command scope, and fake launchers first on PATH.
#include <gtest/gtest.h>

#include <condition_variable>
#include <cstdlib>
#include <mutex>

#include "context/application_context.h"
#include "plugins/opener/opener.h"
#include "shell/application.h"
#include "tests/bridge/fakes.h"
#include "tests/plugins/opener/fake_launchers.h"
#include "tests/support/windowless_application.h"

namespace {

using namespace quillora;
using nlohmann::json;
using namespace std::chrono_literals;

shell::Application& with_opener(shell::Application& app) {
  const auto added = app.add_plugin(plugins::opener::build_opener(plugins::opener::LinkInterception::on));
  EXPECT_TRUE(added.has_value()) << added.error().message;
  return app;
}

shell::Application& application() {
  static shell::Application& app = with_opener(tests::windowless_application());
  return app;
}

// The one answer of a call, which may come from a worker thread.
class Answer {
 public:
  bridge::Responder responder() {
    return bridge::Responder([this](bridge::CommandReply reply) {
      std::lock_guard lock(mutex_);
      replies_.push_back(std::move(reply));
      arrived_.notify_all();
    });
  }
  // The answer as the page reads it: the JSON text of a success, the error value of a failure.
  json wait() {
    std::unique_lock lock(mutex_);
    if (!arrived_.wait_for(lock, 20s, [&] { return !replies_.empty(); })) return "no answer";
    const auto& reply = replies_.front();
    if (const auto* error = std::get_if<bridge::CommandReply::Error>(&reply.value())) return {{"error", error->value}};
    return json::parse(std::get<bridge::CommandReply::Json>(reply.value()).text);
  }

 private:
  std::mutex mutex_;
  std::condition_variable arrived_;
  std::vector<bridge::CommandReply> replies_;
};

json call(shell::Application& app, const std::string& key, const json& body, const std::string& caller) {
  auto views = std::make_shared<bridge::testing::FakeApplication>();
  const auto main = views->add("main", "main");
  bridge::CommandRequest request;
  request.command = key;
  request.url = *url::parse(caller);
  request.body = bridge::JsonBody(body);
  request.invoke_key = app.invoke_key();
  Answer answer;
  app.bridge().handle_command_request(main, std::move(request), answer.responder());
  return answer.wait();
}

const std::string production = "https://quillora.example/";

json open_url(const json& body, const std::string& caller = production) {
  return call(application(), "plugin:opener|open_url", body, caller);
}

json refused(const std::string& text) { return {{"error", text}}; }

// A directory of fake launchers as the whole of PATH, for the length of a test.
class OpenUrl : public testing::Test {
 protected:
  void SetUp() override {
    saved_path_ = std::getenv("PATH") ? std::getenv("PATH") : "";
    setenv("PATH", launchers.directory().c_str(), 1);
  }
  void TearDown() override { setenv("PATH", saved_path_.c_str(), 1); }

  tests::FakeLaunchers launchers;
  std::string saved_path_;
};

TEST_F(OpenUrl, OpensAnAddressOfEachOfTheApplicationsOriginsWithTheFirstLauncher) {
  launchers.add("xdg-open");
  launchers.add("gio");
  const std::string addresses[] = {"https://quillora.example/notes?id=1#top", "https://staging.quillora.example/",
                                   "http://app.localhost:3000/a/b", "http://localhost:3000/"};
  // From a local page, and from a remote page that the remote grants admit.
  for (const auto& caller : {production, std::string("http://localhost:3000/page")}) {
    for (const auto& address : addresses) EXPECT_EQ(open_url({{"url", address}}, caller), nullptr) << address;
  }
  const auto records = launchers.wait_for("xdg-open", 8);
  std::multiset<std::string> opened;
  for (const auto& record : records) {
    ASSERT_EQ(record.arguments.size(), 1u);
    opened.insert(record.arguments[0]);
  }
  std::multiset<std::string> expected(std::begin(addresses), std::end(addresses));
  expected.insert(std::begin(addresses), std::end(addresses));
  EXPECT_EQ(opened, expected);
  EXPECT_TRUE(launchers.records("gio").empty());
}

TEST_F(OpenUrl, RefusesEveryOtherAddressAndEveryProgramWithTheText) {
  launchers.add("xdg-open");
  const std::string others[] = {
      "https://elsewhere.example/",
      "mailto:someone@quillora.example",
      "tel:+15550100",
      "HTTPS://quillora.example/",  // letter case matters
      "https://QUILLORA.example/",
      "http://quillora.example/",
      "https://quillora.example",
      "https://staging.quillora.example.evil/",
      "http://localhost:3001/",
      // Nothing that begins with "-" can reach a launcher as an option.
      "-https://quillora.example/",
      "--help",
      "--version https://quillora.example/",
      "",
  };
  for (const auto& address : others)
    EXPECT_EQ(open_url({{"url", address}}), refused("Not allowed to open url " + address)) << address;
  for (const char* with : {"inAppBrowser", "firefox", ""}) {
    EXPECT_EQ(open_url({{"url", production}, {"with", with}}),
              refused(fmt::format("Not allowed to open url {} with {}", production, with)));
  }
  // Null is no "with".
  EXPECT_EQ(open_url({{"url", production}, {"with", nullptr}}), nullptr);
  EXPECT_EQ(launchers.wait_for("xdg-open").size(), 1u);
}

TEST_F(OpenUrl, UsesGioWithoutXdgOpenAndAnswersTheErrorOfKdeOpenWhenNothingStarts) {
  EXPECT_EQ(open_url({{"url", production}}), refused("No such file or directory"));
  launchers.add_not_executable("kde-open");
  EXPECT_EQ(open_url({{"url", production}}), refused("Permission denied"));
  launchers.add("gio");
  EXPECT_EQ(open_url({{"url", production + "gio"}}), nullptr);
  const auto records = launchers.wait_for("gio");
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].arguments, (std::vector<std::string>{"open", production + "gio"}));
}

TEST_F(OpenUrl, StartsTheLauncherDetachedAndCountsAFailingExitAsOpened) {
  launchers.add("xdg-open", 4);
  EXPECT_EQ(open_url({{"url", production}}), nullptr);
  const auto records = launchers.wait_for("xdg-open");
  ASSERT_EQ(records.size(), 1u);
  EXPECT_NE(records[0].parent, getpid());
  EXPECT_EQ(records[0].session, records[0].pid);
  EXPECT_EQ(records[0].streams, (std::vector<std::string>{"/dev/null", "/dev/null", "/dev/null"}));
}

TEST_F(OpenUrl, RefusesMalformedArgumentsAndTheUngrantedCommands) {
  launchers.add("xdg-open");
  EXPECT_EQ(open_url(json::object()),
            refused("invalid args `url` for command `open_url`: command open_url missing required key url"));
  EXPECT_EQ(open_url({{"url", 7}}),
            refused("invalid args `url` for command `open_url`: invalid type: integer `7`, expected a string"));
  EXPECT_EQ(open_url({{"url", production}, {"with", true}}),
            refused("invalid args `with` for command `open_url`: invalid type: boolean `true`, expected a string"));
  for (const char* command : {"open_path", "reveal_item_in_dir"}) {
    const std::string key = std::string("plugin:opener|") + command;
    EXPECT_EQ(call(application(), key, {{"path", "/etc"}}, production),
              refused(fmt::format("Command {} not allowed by ACL", key)));
  }
  EXPECT_TRUE(launchers.started().empty());
}

TEST_F(OpenUrl, AScopeValueThatDoesNotReadFailsEveryCallWithTheReadersText) {
  auto context = context::build_application_context(context::AssetTable{});
  ASSERT_TRUE(context) << context.error().message;
  auto& scopes = context->authority.scopes.command_scopes;
  ASSERT_EQ(scopes.size(), 1u);
  scopes.begin()->second.allow.push_back({{"url", "https://quillora.example/[a"}});
  shell::Application app(std::make_unique<context::ApplicationContext>(std::move(*context)), "key", {});
  with_opener(app);
  launchers.add("xdg-open");
  for (int attempt = 0; attempt < 2; ++attempt) {
    EXPECT_EQ(call(app, "plugin:opener|open_url", {{"url", production}}, production),
              refused("error deserializing scope: Pattern syntax error near position 25: \"[\" has no closing \"]\""));
  }
  EXPECT_TRUE(launchers.started().empty());
}

}  // namespace
