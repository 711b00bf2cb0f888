// The built-in command groups as the running application dispatches to them, with the real grant
// tables: granted keys of a group that does not exist, granted commands that no group serves, and
// the calls that the permission check refuses before any group is asked.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "shell/application.h"
#include "shell/groups/builtin_groups.h"
#include "tests/bridge/fakes.h"
#include "tests/support/windowless_application.h"

namespace {

using namespace quillora;
using nlohmann::json;

shell::Application& application() { return tests::windowless_application_with_groups(); }

// The one answer to `key` called from `address` in the web view "main" of the window "main".
json answer(const std::string& key, const std::string& address) {
  // A fresh set of fake views for each call, so no answer depends on what an earlier call left
  // behind.
  auto views = std::make_shared<bridge::testing::FakeApplication>();
  const auto main = views->add("main", "main");
  bridge::CommandRequest request;
  request.command = key;
  // The parse result is used without a check, so the address passed in has to be one that parses.
  request.url = *url::parse(address);
  request.body = bridge::JsonBody(json::object());
  request.invoke_key = application().invoke_key();
  bridge::testing::ReplyRecorder recorder;
  application().bridge().handle_command_request(main, std::move(request), recorder.responder());
  // The replies are counted straight after the call, with no event loop run in between. A reply
  // that came later would read as "answered 0 times", and a second reply shows up as text too, so
  // neither can pass for an expected answer.
  if (recorder.replies->size() != 1) return "answered " + std::to_string(recorder.replies->size()) + " times";
  const auto& reply = recorder.replies->front();
  if (!reply.is_error()) return "served";
  return std::get<bridge::CommandReply::Error>(reply.value()).value;
}

TEST(BuiltinGroups, GrantedKeysWithoutAGroupOrAHandlerAreAnsweredWithTheirName) {
  const auto& granted = application().authority().allowed_commands;
  std::vector<std::string> tray;
  for (const auto& [key, grants] : granted) {
    if (key.starts_with("plugin:tray|")) tray.push_back(key);
  }
  // Pins the size of the real grant table: granting or withdrawing a tray command changes this
  // number.
  EXPECT_EQ(tray.size(), 16u);
  struct Case {
    std::string key;
    std::string answer;
  };
  std::vector<Case> cases;
  for (const auto& key : tray) cases.push_back({key, "plugin tray not found"});
  // The window and app groups do exist, so here the error names the bare command, where a tray key
  // gets the name of its group.
  for (const char* command : {"activity_name", "scene_identifier"})
    cases.push_back({std::string("plugin:window|") + command, fmt::format("Command {} not found", command)});
  for (const char* command : {"register_listener", "remove_listener"})
    cases.push_back({std::string("plugin:app|") + command, fmt::format("Command {} not found", command)});
  cases.push_back({"plugin:webview|internal_toggle_devtools", "Command internal_toggle_devtools not found"});

  // A local page of the front end, and a remote page admitted by the staging grant.
  const std::string local = application().config().build.front_end_url.href() + "notes?id=1#top";
  // Relies on the order of the grants: the third one for this key has to be the remote one. The
  // last character of its pattern is then replaced by "x", so a pattern P* gives the address Px,
  // which the pattern admits.
  const auto& staging_pattern = granted.at("plugin:tray|new").at(2).caller.remote()->text();
  const std::string remote = staging_pattern.substr(0, staging_pattern.size() - 1) + "x";
  // If this address counted as local, the second answer of each case below would only repeat the
  // first.
  ASSERT_FALSE(context::classify_caller(*url::parse(remote), application().config()).is_local()) << remote;
  for (const auto& c : cases) {
    // A key without a grant would be answered by the permission check, and the case would say
    // nothing about the missing group or handler.
    ASSERT_TRUE(granted.contains(c.key)) << c.key;
    EXPECT_EQ(answer(c.key, local), c.answer) << c.key;
    EXPECT_EQ(answer(c.key, remote), c.answer) << c.key << " from " << remote;
  }
}

TEST(BuiltinGroups, KeysOutsideTheGrantsAreRefusedButTheChannelFetch) {
  const std::string local = application().config().build.front_end_url.href();
  const auto& staging_pattern = application().authority().allowed_commands.at("plugin:tray|new").at(2).caller.remote()->text();
  // Cut before the final character and used as it stands, the pattern gives the shortest address
  // that the staging grant admits.
  const std::string staging = staging_pattern.substr(0, staging_pattern.size() - 1);
  // The cases show that a key is matched whole, so "close|extra" does not pass as "close". A
  // command outside the groups gets past the check from a local page but not from the staging
  // page. The channel fetch passes from an ungranted address and fails only on its missing header.
  struct Case {
    std::string key;
    std::string address;
    std::string answer;
  } cases[] = {
      {"plugin:window|set_title", local, "Command plugin:window|set_title not allowed by ACL"},
      {"plugin:process|exit", local, "Command plugin:process|exit not allowed by ACL"},
      {"plugin:window|close|extra", local, "Command plugin:window|close|extra not allowed by ACL"},
      {"plugin:tray|set_title", "https://elsewhere.example/", "Command plugin:tray|set_title not allowed by ACL"},
      {"own_command", local, "Command own_command not found"},
      {"own_command", staging, "Command own_command not allowed by ACL"},
      {"plugin:__VELTO_CHANNEL__|fetch", "https://elsewhere.example/", "missing channel id header"},
  };
  for (const auto& c : cases) EXPECT_EQ(answer(c.key, c.address), c.answer) << c.key << " from " << c.address;
}

TEST(BuiltinGroups, AreAddedInTheirOrderWithoutATrayGroup) {
  std::vector<std::string> names;
  for (const auto& plugin : application().plugins().list()) names.push_back(plugin->name());
  // Comparing whole vectors checks the order and the number of the groups as well as their names.
  EXPECT_EQ(names, (std::vector<std::string>{std::begin(shell::builtin_group_names), std::end(shell::builtin_group_names)}));
  EXPECT_EQ(answer("plugin:tray|new", "velto://localhost/"), "plugin tray not found");
}

}  // namespace
