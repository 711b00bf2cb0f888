/*
 * Sends page calls through a Bridge backed by fake web views and a fake poster, and compares the
 * answers with exact values and texts. In most fixture tests request() builds a valid call, the
 * test spoils or extends one part of it, and call() hands it to the bridge, runs the spawned work
 * and returns the recorded reply. What a call may do comes from test_authority(), and the
 * registered groups test, webview and window decide what happens once it is admitted. The tests
 * without the fixture check key splitting, the key mismatch line and the argument readers on their
 * own.
 */
#include "bridge/bridge.h"

#include <gtest/gtest.h>

#include "bridge/arguments.h"
#include "bridge/message_handler.h"
#include "bridge/scopes.h"
#include "tests/bridge/fakes.h"

namespace quillora::bridge {
namespace {

using nlohmann::json;
using testing::FakeApplication;
using testing::FakePoster;
using testing::ReplyRecorder;

// The invoke-key tests depend on this exact text: one wrong key below differs from it only in the
// case of the last letter, and another is this text plus a newline.
constexpr std::string_view run_key = "0123456789abcdefghij";
constexpr std::string_view staging = "https://staging.quillora.example/";

// Without a pattern the grant is for local callers, otherwise for remote origins that match the
// pattern. Both kinds apply to the window label main alone, and the scope, if given, is a key into
// command_scopes. The results are dereferenced unchecked, so a pattern passed here has to be
// valid.
context::CommandGrant grant(std::optional<std::string> remote_pattern, std::optional<std::uint64_t> scope = std::nullopt) {
  context::CommandGrant grant{
      .caller = remote_pattern ? *context::CallerContext::remote(*remote_pattern) : context::CallerContext::local(),
      .window_globs = {*glob::Pattern::compile("main")},
      .webview_globs = {},
      .scope = scope,
  };
  return grant;
}

// Grants the event commands to local pages and to the staging origin, and the other commands to
// local pages only. The tray, webview and window commands are granted although no group carries
// them out, so that tests can tell a refusal by the authority from a command or group that is not
// found.
context::AccessAuthority test_authority() {
  context::ResolvedGrants grants;
  for (const auto* key : {"plugin:event|listen", "plugin:event|unlisten", "plugin:event|emit", "plugin:event|emit_to"}) {
    grants.allowed_commands[key] = {grant(std::nullopt), grant("https://staging.quillora.example/*")};
  }
  for (const auto* key : {"plugin:tray|set_title", "plugin:webview|internal_toggle_devtools", "plugin:window|close",
                          "plugin:test|echo"}) {
    grants.allowed_commands[key] = {grant(std::nullopt)};
  }
  // The middle grant has no scope, which shows that such a grant adds nothing to the result.
  // Scopes 1 and 2 hold three entries in total, the number of conversions the scope test counts.
  grants.allowed_commands["plugin:test|scoped"] = {grant(std::nullopt, 1), grant(std::nullopt), grant(std::nullopt, 2)};
  grants.command_scopes[1] = {.allow = {json{{"url", "https://a/*"}}, json{{"url", "https://b/*"}}}, .deny = {}};
  grants.command_scopes[2] = {.allow = {}, .deny = {json{{"url", "https://c/*"}}}};
  // No granted command refers to this scope. Its entry has no url member, so the readers in these
  // tests refuse it; a test reaches it through a grant it builds itself.
  grants.command_scopes[3] = {.allow = {json{{"path", 1}}}, .deny = {}};
  return context::new_access_authority({}, std::move(grants));
}

// A group with a command that answers its body, one that answers its scope, and nothing else.
class TestGroup final : public CommandGroup {
 public:
  explicit TestGroup(Bridge& bridge) : bridge_(bridge) {}
  [[nodiscard]] std::string_view name() const override { return "test"; }
  // Returns true once it has answered the call. On false the responder is left unused, and the
  // bridge answers that the command was not found.
  [[nodiscard]] bool handle(CommandInvocation& call) override {
    if (call.command == "echo") {
      if (const auto* body = std::get_if<JsonBody>(&call.body)) std::move(call.responder).respond(CommandReply::json(body->text()));
      else std::move(call.responder).respond(CommandReply::bytes(std::get<Bytes>(call.body)));
      return true;
    }
    if (call.command == "scoped") {
      // Counts before it checks, so a conversion that fails is counted too.
      auto read = [this](const context::ScopeValue& value) -> Result<std::string> {
        ++reads;
        if (!value.contains("url")) return fail("missing field `url`");
        return value["url"].get<std::string>();
      };
      auto scope = resolve_command_scope<std::string>(bridge_, call, read);
      if (!scope) std::move(call.responder).respond(CommandReply::error_text(scope.error().message));
      else std::move(call.responder).respond(CommandReply::json_value(json{{"allow", scope->allow}, {"deny", scope->deny}}));
      return true;
    }
    return false;
  }
  // Number of scope entries converted so far; it stays the same when a later call is served from
  // the cache.
  int reads = 0;

 private:
  Bridge& bridge_;
};

class NamedGroup final : public CommandGroup {
 public:
  explicit NamedGroup(std::string name) : name_(std::move(name)) {}
  [[nodiscard]] std::string_view name() const override { return name_; }
  [[nodiscard]] bool handle(CommandInvocation&) override { return false; }

 private:
  std::string name_;
};

// Members are built in the order they are declared: config, authority and poster come before the
// bridge that is given them, and the bridge before test_group, which keeps a reference to it.
// Reordering them would hand out objects that are not yet built.
struct BridgeTest : ::testing::Test {
  BridgeTest() {
    // The constructor body runs after the members are built, so the bridge already exists when
    // this URL is set and the groups are added.
    config.build.front_end_url = *url::parse("https://quillora.example/");
    bridge.add_group(test_group);
    bridge.add_group(std::make_shared<NamedGroup>("webview"));
    bridge.add_group(std::make_shared<NamedGroup>("window"));
  }

  // The defaults describe a call that passes the key check and comes from the local front end, so
  // a test has to change only the part it is about.
  CommandRequest request(std::string command, json body = json::object(), std::string_view origin = "https://quillora.example/") {
    CommandRequest request;
    request.command = std::move(command);
    request.callback = 1;
    request.error = 2;
    request.url = *url::parse(origin);
    request.body = JsonBody(body);
    request.invoke_key = std::string(run_key);
    return request;
  }

  // Runs one call to its end and gives its one answer.
  std::optional<CommandReply> call(CommandRequest request, const WebViewRef& view = nullptr) {
    ReplyRecorder recorder;
    bridge.handle_command_request(view ? view : main, std::move(request), recorder.responder());
    // Event commands are answered from spawned work, so without this step their replies would
    // still be missing when the recorder is read.
    poster.run_spawned();
    // ASSERT macros return void and cannot be used in a function that gives a value, hence
    // ADD_FAILURE.
    if (recorder.replies->size() > 1) ADD_FAILURE() << "answered more than once";
    // An empty result means that the bridge dropped the call without answering, as it does for a
    // wrong invoke key.
    if (recorder.replies->empty()) return std::nullopt;
    return recorder.replies->front();
  }

  context::ShellConfig config;
  context::AccessAuthority authority = test_authority();
  FakePoster poster;
  Bridge bridge{std::string(run_key), config, authority, poster};
  std::shared_ptr<TestGroup> test_group = std::make_shared<TestGroup>(bridge);
  std::shared_ptr<FakeApplication> app = std::make_shared<FakeApplication>();
  std::shared_ptr<testing::FakeWebView> main = app->add("main", "main");
};

// The group ends at the first bar and the command at the second, so plugin:window|close|extra
// gives window and close. A key with the prefix but no name has an empty group, which differs from
// having no group at all; the prefix is matched with its case, so Plugin: is part of a plain
// command name.
TEST(CommandKey, SplitsGroupAndCommand) {
  struct Case {
    std::string_view key;
    std::optional<std::string_view> group;
    std::string_view command;
  } cases[] = {
      {"plugin:window|close", "window", "close"},
      {"plugin:window|close|extra", "window", "close"},
      {"plugin:window", "window", ""},
      {"plugin:", "", ""},
      {"plugin:|x", "", "x"},
      {"plugin", std::nullopt, "plugin"},
      {"own_command", std::nullopt, "own_command"},
      {"Plugin:window|close", std::nullopt, "Plugin:window|close"},
  };
  for (const auto& c : cases) {
    const auto key = split_command_key(c.key);
    EXPECT_EQ(key.group, c.group) << c.key;
    EXPECT_EQ(key.command, c.command) << c.key;
  }
}

// The keys cover a near miss, an empty key, a key with a line break inside and the right key with
// a line break added. In none of these cases may the page get a reply, not even an error.
TEST_F(BridgeTest, WrongInvokeKeyGetsNoAnswerAndOneLineWithoutThisRunsKey) {
  for (const std::string& key : {std::string("0123456789abcdefghiJ"), std::string(), std::string("two\nlines"),
                                 std::string(run_key) + "\n"}) {
    auto wrong = request("plugin:test|echo");
    wrong.invoke_key = key;
    ::testing::internal::CaptureStderr();
    const auto reply = call(std::move(wrong));
    const auto written = ::testing::internal::GetCapturedStderr();
    EXPECT_FALSE(reply);
    // The received text is written in JSON form, where a line break becomes a backslash and an n;
    // written raw, the key with two lines would make two lines of output.
    EXPECT_EQ(std::ranges::count(written, '\n'), 1) << written;
    EXPECT_TRUE(written.ends_with('\n'));
    EXPECT_NE(written.find("__VELTO_INVOKE_KEY__"), std::string::npos);
    // The last key contains the run key, so its plain JSON form must not appear: that would
    // contradict the check below, which forbids the run key anywhere in the output.
    if (!key.starts_with(run_key)) {
      EXPECT_NE(written.find(json(key).dump()), std::string::npos) << written;
    }
    EXPECT_EQ(written.find(run_key), std::string::npos) << written;
  }
}

// The received text is cut at each occurrence of the run key and the pieces are quoted separately,
// empty ones included. For x, key, y, key the pieces are "x", "y" and "", joined by the
// placeholder. A text that is one character short of the key does not contain it and is shown
// whole.
TEST(InvokeKeyMismatchLine, GivesAReceivedTextThatHoldsTheKeyInPiecesAroundIt) {
  const std::string prefix = "the __VELTO_INVOKE_KEY__ of a page call did not match this run's invoke key; received ";
  struct Case {
    std::string received;
    std::string shown;
  } cases[] = {
      {"0123456789abcdefghi", R"("0123456789abcdefghi")"},
      {std::string(run_key) + " ", R"("" + (this run's key) + " ")"},
      {"x" + std::string(run_key) + "y" + std::string(run_key), R"("x" + (this run's key) + "y" + (this run's key) + "")"},
  };
  for (const auto& c : cases) {
    const auto line = invoke_key_mismatch_line(c.received, run_key);
    EXPECT_EQ(line, prefix + c.shown + "\n");
    EXPECT_EQ(line.find(run_key), std::string::npos) << line;
  }
}

TEST_F(BridgeTest, RefusalAndDispatchAnswers) {
  // The grants name the window main, so a call from this view is refused although its origin is
  // local.
  auto other = app->add("other", "other");
  struct Case {
    std::string key;
    json body;
    std::string_view origin;
    WebViewRef view;
    json answer;  // an error value, or {"ok": value}
  } cases[] = {
      {"plugin:test|echo", {{"a", 1}}, "https://quillora.example/deep/path?q#f", nullptr, {{"ok", {{"a", 1}}}}},
      {"plugin:window|set_title", {}, "https://quillora.example/", nullptr, "Command plugin:window|set_title not allowed by ACL"},
      {"plugin:window|close|extra", {}, "https://quillora.example/", nullptr,
       "Command plugin:window|close|extra not allowed by ACL"},
      {"plugin:process|exit", {}, "https://quillora.example/", nullptr, "Command plugin:process|exit not allowed by ACL"},
      {"plugin:tray|set_title", {}, "https://quillora.example/", nullptr, "plugin tray not found"},
      {"plugin:webview|internal_toggle_devtools", {}, "https://quillora.example/", nullptr,
       "Command internal_toggle_devtools not found"},
      {"plugin:window|close", {}, "https://quillora.example/", nullptr, "Command close not found"},
      {"own_command", {}, "https://quillora.example/", nullptr, "Command own_command not found"},
      {"own_command", {}, staging, nullptr, "Command own_command not allowed by ACL"},
      {"plugin:test|echo", {}, "https://quillora.example:8443/", nullptr, "Command plugin:test|echo not allowed by ACL"},
      {"plugin:test|echo", json::object(), "velto://localhost/", nullptr, {{"ok", json::object()}}},
      {"plugin:test|echo", {}, "https://quillora.example/", other, "Command plugin:test|echo not allowed by ACL"},
      {"plugin:__VELTO_CHANNEL__|fetch", nullptr, "https://elsewhere.example/", nullptr, "missing channel id header"},
      {"plugin:__VELTO_CHANNEL__|nope", nullptr, "https://quillora.example/", nullptr,
       "Command plugin:__VELTO_CHANNEL__|nope not allowed by ACL"},
  };
  for (const auto& c : cases) {
    const auto reply = call(request(c.key, c.body, c.origin), c.view);
    ASSERT_TRUE(reply) << c.key;
    // Refusals are expected as JSON strings, so an object in the table can only mean success.
    if (c.answer.is_object()) {
      ASSERT_FALSE(reply->is_error()) << c.key << " " << c.origin;
      EXPECT_EQ(json::parse(std::get<CommandReply::Json>(reply->value()).text), c.answer["ok"]);
    } else {
      ASSERT_TRUE(reply->is_error()) << c.key << " " << c.origin;
      EXPECT_EQ(std::get<CommandReply::Error>(reply->value()).value, c.answer) << c.key << " " << c.origin;
    }
  }
}

// The pattern ends in a wildcard, so the path /app on the staging host matches. The second origin
// is neither the front end nor covered by a pattern and gets the same refusal as a command that
// was never granted.
TEST_F(BridgeTest, RemoteGrantsAdmitTheirOrigin) {
  const auto reply = call(request("plugin:event|emit", {{"event", "e"}}, "https://staging.quillora.example/app"));
  ASSERT_TRUE(reply);
  EXPECT_EQ(std::get<CommandReply::Json>(reply->value()).text, "null");
  const auto refused = call(request("plugin:event|emit", {{"event", "e"}}, "https://other.example/"));
  ASSERT_TRUE(refused);
  EXPECT_EQ(std::get<CommandReply::Error>(refused->value()).value, "Command plugin:event|emit not allowed by ACL");
}

// These commands are all granted to the local page, so the errors come from decoding the
// arguments. A row that is about a later argument gives valid values for the ones read before it:
// the row with handler -1 needs a good event and target to get that far.
TEST_F(BridgeTest, EventCommandsDecodeTheirArguments) {
  // The event and handler are valid here, which leaves the unknown kind as the only cause of the
  // error.
  const json bad_target = {{"event", "e"}, {"target", {{"kind", "Everyone"}}}, {"handler", 1}};
  struct Case {
    std::string key;
    Body body;
    std::string_view error;
  } cases[] = {
      {"plugin:event|listen", Bytes{1},
       "invalid args `event` for command `listen`: command listen expected a value for key event but the IPC call used a "
       "bytes payload"},
      {"plugin:event|listen", JsonBody(json::object()), "invalid args `event` for command `listen`: command listen missing required key event"},
      {"plugin:event|listen", JsonBody(json::array()), "invalid args `event` for command `listen`: command listen missing required key event"},
      {"plugin:event|listen", JsonBody(json{{"event", "a.b"}}),
       "invalid args `event` for command `listen`: Event name must include only alphanumeric characters, `-`, `/`, `:` and `_`."},
      {"plugin:event|listen", JsonBody(bad_target),
       "invalid args `target` for command `listen`: unknown variant `Everyone`, expected one of `Any`, `AnyLabel`, `App`, "
       "`Window`, `Webview`, `WebviewWindow`"},
      {"plugin:event|listen", JsonBody(json{{"event", "e"}, {"target", {{"kind", "Any"}}}, {"handler", -1}}),
       "invalid args `handler` for command `listen`: invalid value: integer `-1`, expected u32"},
      {"plugin:event|emit", JsonBody(json{{"event", 3}}), "invalid args `event` for command `emit`: invalid type: integer `3`, expected a string"},
      {"plugin:event|unlisten", JsonBody(json{{"event", "e"}}), "invalid args `eventId` for command `unlisten`: command unlisten missing required key eventId"},
      {"plugin:event|emit_to", JsonBody(json{{"event", "e"}}), "invalid args `target` for command `emit_to`: command emit_to missing required key target"},
      // A required member that holds null is present, and its reader refuses null.
      {"plugin:event|emit", JsonBody(json{{"event", nullptr}}), "invalid args `event` for command `emit`: invalid type: null, expected a string"},
      {"plugin:event|listen", JsonBody(json{{"event", "e"}, {"target", nullptr}, {"handler", 1}}),
       "invalid args `target` for command `listen`: invalid type: null, expected internally tagged enum EventTarget"},
      {"plugin:event|unlisten", JsonBody(json{{"event", "e"}, {"eventId", nullptr}}),
       "invalid args `eventId` for command `unlisten`: invalid type: null, expected u32"},
  };
  for (const auto& c : cases) {
    auto r = request(c.key);
    // request() takes JSON only, and one row needs a bytes body, so the body is replaced
    // afterwards.
    r.body = c.body;
    const auto reply = call(std::move(r));
    ASSERT_TRUE(reply && reply->is_error()) << c.error;
    EXPECT_EQ(std::get<CommandReply::Error>(reply->value()).value, c.error);
  }
}

TEST(Arguments, AreReadByNameFromTheJsonBody) {
  // The readers are called directly, without a bridge; the command is set because its name is part
  // of the error texts.
  CommandInvocation call;
  call.command = "cmd";
  // The value read as JSON text ("default" for an absent optional one), or the error text.
  const auto required = [&](std::string_view name) {
    auto value = required_argument(call, name);
    return value ? value->dump() : value.error().message;
  };
  const auto optional = [&](std::string_view name) {
    auto value = optional_argument(call, name);
    // Two layers are unwrapped: the outer result is a failure to read, the inner optional is an
    // argument that was left out.
    return !value ? value.error().message : *value ? (*value)->dump() : std::string("default");
  };

  // A null member tells the readers apart: the required one returns the null as a value, while the
  // optional one treats it like an absent key.
  call.body = JsonBody(json{{"a", "x"}, {"n", nullptr}});
  EXPECT_EQ(required("a"), R"("x")");
  EXPECT_EQ(required("n"), "null");
  EXPECT_EQ(optional("a"), R"("x")");
  EXPECT_EQ(optional("n"), "default");
  EXPECT_EQ(optional("absent"), "default");
  EXPECT_EQ(required("absent"), "invalid args `absent` for command `cmd`: command cmd missing required key absent");
  EXPECT_EQ(required(""), "invalid args `` for command `cmd`: command cmd has an argument with no name with a non-optional value");

  // An array has no named members, so it behaves like an object without the key and not like a
  // body of the wrong kind.
  call.body = JsonBody(json::array({1}));
  EXPECT_EQ(optional("a"), "default");
  EXPECT_EQ(required("a"), "invalid args `a` for command `cmd`: command cmd missing required key a");

  // With a bytes body even an optional argument is an error; it does not fall back to its default.
  call.body = Bytes{1, 2};
  const std::string bytes_error =
      "invalid args `a` for command `cmd`: command cmd expected a value for key a but the IPC call used a bytes payload";
  EXPECT_EQ(required("a"), bytes_error);
  EXPECT_EQ(optional("a"), bytes_error);
}

TEST_F(BridgeTest, EventCommandsRunOnTheAsyncRuntime) {
  ReplyRecorder recorder;
  bridge.handle_command_request(main, request("plugin:event|listen", {{"event", "e"}, {"target", {{"kind", "Any"}}}, {"handler", 5}}),
                                recorder.responder());
  // No reply may exist before the poster runs, which proves that the command did not run inside
  // handle_command_request.
  EXPECT_TRUE(recorder.replies->empty());
  EXPECT_EQ(poster.run_spawned(), 1);
  ASSERT_EQ(recorder.replies->size(), 1u);
  ASSERT_FALSE(recorder.replies->front().is_error()) << std::get<CommandReply::Error>(recorder.replies->front().value()).value;
  // The answer to listen is the new listener's event id, 0 for the first one; the emit and
  // unlisten steps below refer to it.
  EXPECT_EQ(std::get<CommandReply::Json>(recorder.replies->front().value()).text, "0");

  // Discards the scripts left by the listen call, so that the next take holds the event delivery
  // alone.
  main->take_scripts();
  const auto emitted = call(request("plugin:event|emit", {{"event", "e"}, {"payload", {1, 2}}}));
  ASSERT_TRUE(emitted && !emitted->is_error()) << std::get<CommandReply::Error>(emitted->value()).value;
  EXPECT_EQ(std::get<CommandReply::Json>(emitted->value()).text, "null");
  // The script carries the payload as compact JSON and the ids of the listeners to be called, here
  // only 0.
  EXPECT_EQ(main->take_scripts(), std::vector{delivery_script("e", "[1,2]", std::vector<std::uint32_t>{0})});
  EXPECT_EQ(std::get<CommandReply::Json>(call(request("plugin:event|unlisten", {{"event", "e"}, {"eventId", 0}}))->value()).text, "null");
  (void)call(request("plugin:event|emit_to", {{"target", {{"kind", "Any"}}}, {"event", "e"}}));
  // The emit_to call before this would have reached the listener through target Any, so the
  // absence of scripts shows that unlisten removed it.
  EXPECT_TRUE(main->scripts().empty());
}

// Puts a body straight into the bridge's channel store and fetches it as a page would, by the id
// in a header. The reply is the raw bytes, not JSON. The same request sent again finds nothing,
// because the first fetch took the entry out of the store.
TEST_F(BridgeTest, ChannelFetchAnswersTheStoredBody) {
  const auto id = bridge.channels().store(main, ChannelBody::bytes(Bytes(2000, 9)));
  auto fetch = request(std::string(channel_fetch_command), nullptr);
  fetch.headers.add("Velto-Channel-Id", std::to_string(*id));
  const auto reply = call(fetch);
  ASSERT_TRUE(reply);
  EXPECT_EQ(std::get<Bytes>(reply->value()), Bytes(2000, 9));
  const auto again = call(fetch);
  EXPECT_EQ(std::get<CommandReply::Error>(again->value()).value, "data not found");
}

// The first call converts three entries, two allowed by scope 1 and one denied by scope 2, and
// joins them in the order of the grants. The count must still be 3 after the second round, while
// the answer stays the same.
TEST_F(BridgeTest, ScopesOfTheMatchingGrantsAreConvertedOnceAndConcatenated) {
  const json expected = {{"allow", {"https://a/*", "https://b/*"}}, {"deny", {"https://c/*"}}};
  for (int round = 0; round < 2; ++round) {
    const auto reply = call(request("plugin:test|scoped"));
    ASSERT_TRUE(reply && !reply->is_error());
    EXPECT_EQ(json::parse(std::get<CommandReply::Json>(reply->value()).text), expected);
    EXPECT_EQ(test_group->reads, 3) << "the second call reads the cache";
  }
}

TEST_F(BridgeTest, AScopeThatDoesNotConvertFailsTheCommandAndIsNotCached) {
  context::CommandGrant bad = grant(std::nullopt, 3);
  CommandInvocation invocation;
  // The invocation holds a plain pointer to the grant, so bad has to outlive it.
  invocation.grants = std::vector<const context::CommandGrant*>{&bad};
  int reads = 0;
  auto read = [&](const context::ScopeValue& value) -> Result<std::string> {
    ++reads;
    if (!value.contains("url")) return fail("missing field `url`");
    return value["url"].get<std::string>();
  };
  for (int round = 0; round < 2; ++round) {
    auto scope = resolve_command_scope<std::string>(bridge, invocation, read);
    ASSERT_FALSE(scope);
    EXPECT_EQ(scope.error().message, "error deserializing scope: missing field `url`");
  }
  // One conversion per round: the failure was not remembered, so the second round tried again.
  EXPECT_EQ(reads, 2);

  // A call without grants has no scope to convert, which gives two empty lists and not an error.
  invocation.grants.reset();
  auto none = resolve_command_scope<std::string>(bridge, invocation, read);
  ASSERT_TRUE(none);
  EXPECT_TRUE(none->allow.empty() && none->deny.empty());
  // test_authority() sets no global scopes, so this lookup also succeeds with empty lists.
  auto global = resolve_global_scope<std::string>(bridge, "opener", read);
  ASSERT_TRUE(global);
  EXPECT_TRUE(global->allow.empty() && global->deny.empty());
}

// Once a dispatch function is set, it takes the place of the registered groups: echo is reported
// as not found although test_group could answer it. The authority is still asked first, so the
// ungranted window command never reaches the function and window is missing from the list of
// groups asked for.
TEST_F(BridgeTest, TheShellMayDispatchGroupsItself) {
  std::vector<std::string> asked;
  bridge.set_group_dispatch([&](std::string_view group, CommandInvocation& call) {
    asked.emplace_back(group);
    if (group == "tray") {
      std::move(call.responder).respond(CommandReply::error_text("plugin tray not found"));
      return true;
    }
    return false;
  });
  EXPECT_EQ(std::get<CommandReply::Error>(call(request("plugin:tray|set_title"))->value()).value, "plugin tray not found");
  EXPECT_EQ(std::get<CommandReply::Error>(call(request("plugin:test|echo"))->value()).value, "Command echo not found");
  EXPECT_EQ(std::get<CommandReply::Error>(call(request("plugin:window|set_title"))->value()).value,
            "Command plugin:window|set_title not allowed by ACL");
  EXPECT_EQ(asked, (std::vector<std::string>{"tray", "test"}));
}

}  // namespace
}  // namespace quillora::bridge
