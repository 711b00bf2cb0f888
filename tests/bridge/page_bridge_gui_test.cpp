// The page bridge in a real web view: the injected scripts, both transports, the permission check
// as a page meets it, events and data channels.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <thread>

#include "bridge/channels.h"
#include "bridge/window_events.h"
#include "shell/bridge/install.h"
#include "shell/bridge/theme_events.h"
#include "shell/bridge/window_events.h"
#include "tests/bridge/gui_fixture.h"

namespace quillora::bridge::testing {
namespace {

using nlohmann::json;
using namespace std::chrono_literals;

// The page scripts below repeat this value as plain text, because a raw string cannot refer to the
// constant; a change here has to be made there as well.
constexpr std::string_view key = "test-invoke-key-0123";

// Answers its body; granted to local pages and to the remote origin http://localhost:3000.
class EchoGroup final : public CommandGroup {
 public:
  // The group's name is the part between "plugin:" and the bar, so a page calls this one as
  // "plugin:test|echo".
  [[nodiscard]] std::string_view name() const override { return "test"; }
  // Returning false says that the group has no such command, and the responder is then left
  // unused. Otherwise the call is answered before returning: a JSON body with its own text, a raw
  // body with the same bytes, so a test can see in which form the payload arrived.
  [[nodiscard]] bool handle(CommandInvocation& call) override {
    if (call.command != "echo") return false;
    // Answering uses up the responder, which is why it is moved: a call gets one answer.
    if (const auto* body = std::get_if<JsonBody>(&call.body)) std::move(call.responder).respond(CommandReply::json(body->text()));
    else std::move(call.responder).respond(CommandReply::bytes(std::get<Bytes>(call.body)));
    return true;
  }
};

// Keeps its calls unanswered until the test answers or drops them.
class HoldGroup final : public CommandGroup {
 public:
  [[nodiscard]] std::string_view name() const override { return "hold"; }
  // Moves the responder out of the call and returns true without answering. The call counts as
  // handled, and the page's promise stays open until the test uses or destroys the stored
  // responder.
  [[nodiscard]] bool handle(CommandInvocation& call) override {
    if (call.command != "wait") return false;
    held.push_back(std::move(call.responder));
    return true;
  }
  // In order of arrival. Overwriting an element destroys the old responder, which is how the test
  // drops a call.
  std::vector<Responder> held;
};

// Holds the set-up that the tests share. Each test calls start() before it touches the page,
// because that is where the server, the bridge, the grants and the loaded page come from.
class PageBridge : public PageBridgeTest {
 protected:
  // The order matters: the server comes first because its origin is the default front end, and
  // grants and commands are in place before the page loads. A front_end other than the server's
  // own origin makes the loaded page a remote caller.
  void start(const std::string& front_end = {}, int page_port = 0) {
    ASSERT_TRUE(server.start(page_port));
    make_bridge(front_end.empty() ? server.origin() + "/" : front_end);
    auto local = context::CommandGrant{.caller = context::CallerContext::local(),
                                       .window_globs = {*glob::Pattern::compile("main")},
                                       .webview_globs = {},
                                       .scope = std::nullopt};
    // The remote grant is a copy that differs in its caller alone, so it too is limited to the
    // window "main".
    auto remote = local;
    remote.caller = *context::CallerContext::remote("http://localhost:3000/*");
    context->authority.allowed_commands["plugin:test|echo"] = {local, remote};
    bridge->add_group(std::make_shared<EchoGroup>());
    // On port 3000 the page is loaded under the host name localhost, because the remote grant's
    // pattern is written with that name.
    ASSERT_TRUE(load(page_port == 3000 ? "http://localhost:3000/" : server.url("/")));
  }

  // Filled by the GLib log handler of the closed web view test through a plain pointer, so it
  // lives in the fixture and not in the handler.
  std::vector<std::string> logged_;
};

TEST_F(PageBridge, ScriptsDefineTheBridgeObjectWithLockedMembers) {
  start();
  // The filter keeps a name unless its descriptor says writable: false. A missing member has no
  // descriptor and is kept as well, so an empty "writable" list proves that each name exists and
  // is read-only. The triples under "locked" are writable, enumerable and configurable, in that
  // order.
  const auto result = evaluate(R"(
    const i = window.__VELTO_INTERNALS__;
    const locked = ['invoke', 'transformCallback', 'unregisterCallback', 'runCallback', 'callbacks', 'convertFileSrc',
                    'ipc', 'postMessage', 'metadata', '__VELTO_PATTERN__'];
    return {
      isVelto: window.isVelto,
      writable: locked.filter((name) => Object.getOwnPropertyDescriptor(i, name)?.writable !== false),
      plugins: typeof i.plugins,
      metadata: i.metadata,
      pattern: i.__VELTO_PATTERN__,
      patternFrozen: Object.isFrozen(i.__VELTO_PATTERN__),
      ipcFrozen: Object.isFrozen(window.ipc) && typeof window.ipc.postMessage === 'function',
      asset: i.convertFileSrc('a b/c'),
      ipcAddress: i.convertFileSrc('plugin:updater|check', 'ipc'),
      unregisterListener: typeof window.__VELTO_EVENT_PLUGIN_INTERNALS__.unregisterListener,
      delivery: typeof window.__internal_unstable_listeners_function_id__,
      locked: ['__VELTO_EVENT_PLUGIN_INTERNALS__', '__internal_unstable_listeners_function_id__'].map((name) => {
        const d = Object.getOwnPropertyDescriptor(window, name);
        return [d.writable, d.enumerable, d.configurable];
      }),
    };
  )");
  // convertFileSrc encodes its argument as a single path component: in 'a b/c' the space becomes
  // %20 and the slash %2F, so the slash does not split the path. The second argument replaces the
  // default scheme, asset.
  EXPECT_EQ(result, json::parse(R"({
    "isVelto": true, "writable": [], "plugins": "object",
    "metadata": {"currentWindow": {"label": "main"}, "currentWebview": {"label": "main"}},
    "pattern": {"pattern": "brownfield"}, "patternFrozen": true, "ipcFrozen": true,
    "asset": "asset://localhost/a%20b%2Fc", "ipcAddress": "ipc://localhost/plugin%3Aupdater%7Ccheck",
    "unregisterListener": "function", "delivery": "function",
    "locked": [[false, false, false], [false, false, false]]})"));
}

TEST_F(PageBridge, InvokeOverTheSchemeEncodesPayloadsAndSettlesWithTheAnswer) {
  start();
  // Covers the forms a payload can take. Inside an object a Map becomes an object, byte arrays and
  // buffers become lists of numbers, and an object with a __VELTO_TO_IPC_KEY__ method is replaced
  // by what that method returns. A buffer as the whole payload travels as raw bytes and comes back
  // as bytes. No payload at all arrives as {}.
  const auto result = evaluate(R"(
    const i = window.__VELTO_INTERNALS__;
    const fail = (e) => 'rejected: ' + e;
    return {
      json: await i.invoke('plugin:test|echo', {a: 1, m: new Map([['k', 2]]), u: new Uint8Array([1, 2]),
                                                b: new Uint8Array([3]).buffer, c: {__VELTO_TO_IPC_KEY__: () => 'custom'}}),
      // Values that need converting deep inside plain ones, and a value written by its toJSON.
      nested: await i.invoke('plugin:test|echo', {list: [{deep: [new Map([['x', 1]])]},
                                                         new (class { __VELTO_TO_IPC_KEY__() { return 'converted'; } })()],
                                                  when: new Date(0), plain: [1, 'a', null, {b: true}]}),
      bytes: Array.from(new Uint8Array(await i.invoke('plugin:test|echo', new Uint8Array([5, 6, 7]).buffer))),
      empty: await i.invoke('plugin:test|echo'),
      refused: await i.invoke('plugin:window|set_title', {}).catch(fail),
      extra: await i.invoke('plugin:test|echo|extra', {}).catch(fail),
      tray: await i.invoke('plugin:tray|set_title', {}).catch(fail),
      own: await i.invoke('own_command').catch(fail),
      fetch: await i.invoke('plugin:__VELTO_CHANNEL__|fetch', null).catch(fail),
      badName: await i.invoke('plugin:event|emit', {event: 'a b'}).catch(fail),
      callbacksLeft: i.callbacks.size,
    };
  )");
  // The refusals differ by cause: a command without a grant is "not allowed by ACL", while an
  // unknown plugin or an unknown command of the application is "not found" for this local page.
  // "echo|extra" is one command name, so the grant for "echo" does not cover it. callbacksLeft
  // being 0 shows that settled calls, rejected ones included, leave no callback behind.
  EXPECT_EQ(result, json::parse(R"({
    "json": {"a": 1, "m": {"k": 2}, "u": [1, 2], "b": [3], "c": "custom"},
    "nested": {"list": [{"deep": [{"x": 1}]}, "converted"], "when": "1970-01-01T00:00:00.000Z", "plain": [1, "a", null, {"b": true}]},
    "bytes": [5, 6, 7],
    "empty": {},
    "refused": "rejected: Command plugin:window|set_title not allowed by ACL",
    "extra": "rejected: Command plugin:test|echo|extra not allowed by ACL",
    "tray": "rejected: plugin tray not found",
    "own": "rejected: Command own_command not found",
    "fetch": "rejected: missing channel id header",
    "badName": "rejected: invalid args `event` for command `emit`: Event name must include only alphanumeric characters, `-`, `/`, `:` and `_`.",
    "callbacksLeft": 0})"));
}

TEST_F(PageBridge, SchemeAnswersRequestsThatDoNotParseWithTheirText) {
  start();
  // Calls the scheme with fetch and not through invoke, which would supply the headers itself. No
  // Origin is listed, because scripts may not set that header; the browser adds it. Each row gives
  // the status, the Velto-Response header and the text.
  const auto result = evaluate(R"(
    const call = (method, headers, body) =>
      fetch('ipc://localhost/plugin%3Atest%7Cecho', {method, headers, body})
        .then(async (r) => [r.status, r.headers.get('Velto-Response'), await r.text()]);
    const ok = {'Content-Type': 'application/json', 'Velto-Invoke-Key': 'test-invoke-key-0123', 'Velto-Callback': '1', 'Velto-Error': '2'};
    const without = (name) => Object.fromEntries(Object.entries(ok).filter(([k]) => k !== name));
    return [
      await call('POST', without('Velto-Invoke-Key')),
      await call('POST', {...ok, 'Velto-Callback': '12a'}),
      await call('POST', without('Velto-Error')),
      await call('POST', {...ok, 'Content-Type': 'text/plain'}, 'hi'),
      await call('POST', ok, '{bad'),
      await call('POST', ok, '{"x":1}'),
      await call('GET', {}),
    ];
  )");
  // The rows are read by index below, so a script that failed has to stop the test here.
  ASSERT_TRUE(result.is_array()) << result;
  // A request that does not parse is answered without Velto-Response, hence the null; a reply from
  // a command carries "ok" or "error" there.
  EXPECT_EQ(result[0], json::parse(R"([500, null, "missing Velto-Invoke-Key header"])"));
  EXPECT_EQ(result[1], json::parse(R"([500, null, "Velto callback header value must be a numeric string"])"));
  EXPECT_EQ(result[2], json::parse(R"([500, null, "missing Velto-Error header"])"));
  EXPECT_EQ(result[3], json::parse(R"([500, null, "content type text/plain is not implemented"])"));
  EXPECT_EQ(result[4][0], 500);
  EXPECT_TRUE(result[4][2].get<std::string>().starts_with("[json.exception.parse_error.101]")) << result[4];
  EXPECT_EQ(result[5], json::parse(R"([200, "ok", "{\"x\":1}"])"));
  EXPECT_EQ(result[6], json::parse(R"([405, null, "only POST and OPTIONS are allowed"])"));
}

TEST_F(PageBridge, AWebViewTheApplicationNoLongerListsIsNotServed) {
  start();
  // Set after the page has loaded, so the scripts and the scheme are in place and just the lookup
  // of the web view fails. The command itself is granted, so the refusal can come from nothing but
  // that lookup.
  port->absent = true;
  const auto result = evaluate(R"(
    return await window.__VELTO_INTERNALS__.invoke('plugin:test|echo', {}).catch((e) => 'rejected: ' + e);
  )");
  EXPECT_EQ(result, "rejected: failed to acquire webview reference");
}

TEST_F(PageBridge, AWrongInvokeKeyIsNeverAnsweredOnEitherRoad) {
  start();
  ::testing::internal::CaptureStderr();
  // Sends a key that differs in its last digit over the message handler, and an empty key over the
  // scheme. Silence can only be shown by waiting: the fetch races a timer of 500 ms, and "pending"
  // means that it neither succeeded nor failed. The message was posted first, so it had the same
  // time to be answered.
  const auto result = evaluate(R"(
    const i = window.__VELTO_INTERNALS__;
    let answered = false;
    const id = i.transformCallback(() => { answered = true; });
    window.ipc.postMessage(JSON.stringify({cmd: 'plugin:test|echo', callback: id, error: id, payload: {},
                                           __VELTO_INVOKE_KEY__: 'test-invoke-key-0124'}));
    const scheme = fetch('ipc://localhost/plugin%3Atest%7Cecho', {method: 'POST', headers: {
        'Content-Type': 'application/json', 'Velto-Invoke-Key': '', 'Velto-Callback': '1', 'Velto-Error': '2'}})
      .then(() => 'answered', () => 'failed');
    const timeout = new Promise((resolve) => setTimeout(() => resolve('pending'), 500));
    return {scheme: await Promise.race([scheme, timeout]), message: answered};
  )");
  const auto written = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(result, json::parse(R"({"scheme": "pending", "message": false})"));
  // Two line ends: one line is written for each refused call.
  EXPECT_EQ(std::ranges::count(written, '\n'), 2) << written;
  EXPECT_NE(written.find("__VELTO_INVOKE_KEY__"), std::string::npos);
  EXPECT_NE(written.find("\"test-invoke-key-0124\""), std::string::npos) << written;
  EXPECT_NE(written.find("received \"\""), std::string::npos) << written;
  // The lines quote the key that was received, but the key that was expected must not reach the
  // log.
  EXPECT_EQ(written.find(key), std::string::npos) << written;
}

// Async commands answer, or drop their responder, on worker threads; the web view may close in
// between. Neither may touch the closed view, and the other views go on being served.
TEST_F(PageBridge, SchemeCallsOfAClosedWebViewAreAnsweredOrDroppedFromAnyThreadHarmlessly) {
  start();
  // The group is added after the page has loaded, and its command takes over the grants that
  // start() made for echo.
  auto hold = std::make_shared<HoldGroup>();
  bridge->add_group(hold);
  context->authority.allowed_commands["plugin:hold|wait"] = context->authority.allowed_commands["plugin:test|echo"];

  GtkWidget* other_window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  // The second view shares the first one's web context. WebKitGTK registers URI schemes on the
  // context, so both views' calls go through the same one.
  auto* other = WEBKIT_WEB_VIEW(webkit_web_view_new_with_context(webkit_web_view_get_context(view_)));
  gtk_container_add(GTK_CONTAINER(other_window), GTK_WIDGET(other));
  gtk_widget_show_all(other_window);
  auto other_port = std::make_shared<GuiWebView>(other, poster);
  shell::install_page_bridge(*bridge, other, other_port);
  ASSERT_TRUE(tests::load(other, server.url("/")));
  (void)tests::evaluate(other, R"(
    const i = window.__VELTO_INTERNALS__;
    i.invoke('plugin:hold|wait', {});
    i.invoke('plugin:hold|wait', {});
  )");
  // The script does not await its two calls, since they stay open; both responders must have
  // arrived before the view may be closed.
  ASSERT_TRUE(tests::spin_until([&] { return hold->held.size() == 2; }));

  // GObject reports use of an object that is already gone as a critical or warning message and
  // often does not crash, so those messages are collected and must stay empty. The unary plus
  // turns the lambda into the plain function pointer that the C API takes, and the vector is
  // passed as its data.
  const auto criticals = g_log_set_handler(
      "GLib-GObject", static_cast<GLogLevelFlags>(G_LOG_LEVEL_CRITICAL | G_LOG_LEVEL_WARNING),
      +[](const gchar*, GLogLevelFlags, const gchar* message, gpointer data) {
        static_cast<std::vector<std::string>*>(data)->emplace_back(message);
      },
      &logged_);
  // Assigning an empty Responder destroys the first one on the worker thread, without an answer.
  // The join makes that finish before the view is destroyed, while the main loop has not run in
  // between.
  std::thread([&] { hold->held[0] = Responder(); }).join();
  gpointer alive = other;
  // GObject sets the pointer to null when the view is finalized, which the check below relies on.
  g_object_add_weak_pointer(G_OBJECT(other), &alive);
  gtk_widget_destroy(other_window);
  EXPECT_EQ(alive, nullptr) << "the closed web view is finalized before the dropped call reaches the main loop";
  // The second call gets a real answer, but after its view has gone.
  std::thread([&] { std::move(hold->held[1]).respond(CommandReply::json("1")); }).join();
  // Runs the main loop so that work handed over by the two threads is carried out while the log
  // handler is still set.
  tests::spin_for(200ms);
  g_log_remove_handler("GLib-GObject", criticals);
  // Needed only if the view outlived its window: the weak pointer refers to a local variable and
  // must not stay registered after the test. If the view was finalized, GObject has already
  // dropped it.
  if (alive) g_object_remove_weak_pointer(G_OBJECT(other), &alive);

  EXPECT_EQ(logged_, std::vector<std::string>{});
  // The first view uses the same bridge and must still get its answers.
  EXPECT_EQ(evaluate("return await window.__VELTO_INTERNALS__.invoke('plugin:test|echo', {still: true});"),
            json::parse(R"({"still": true})"));
}

TEST_F(PageBridge, ACallbackThatThrowsIsNoFailureOfTheScheme) {
  start();
  // The callback counts itself before it throws, so a call sent twice would show as answers: 2.
  // The further wait of 100 ms gives such a repeat time to arrive, and the invoke afterwards
  // checks that calls still go through. Warnings are collected because a page that gave up on the
  // scheme might say so there.
  const auto result = evaluate(R"(
    const i = window.__VELTO_INTERNALS__;
    const warnings = [];
    console.warn = (...args) => warnings.push(args.join(' '));
    let answers = 0;
    const callback = i.transformCallback(() => { answers += 1; throw new Error('page fault'); });
    const error = i.transformCallback(() => {});
    i.postMessage({cmd: 'plugin:test|echo', callback, error, payload: {n: 1}});
    while (answers === 0) await new Promise((resolve) => setTimeout(resolve, 10));
    await new Promise((resolve) => setTimeout(resolve, 100));
    const after = await i.invoke('plugin:test|echo', {n: 2});
    return {answers, warnings, after};
  )");
  EXPECT_EQ(result, json::parse(R"({"answers": 1, "warnings": [], "after": {"n": 2}})"))
      << "the call is neither sent again nor moved to the message handler";
}

TEST_F(PageBridge, AFailedSchemeSwitchesThePageToTheMessageHandlerForGood) {
  start();
  // The replaced fetch fails the first time and would work from then on. A count of 1 after four
  // calls therefore shows that the page does not try the scheme again. The first call still gets
  // its answer, so it was sent once more over the message handler and not lost.
  const auto result = evaluate(R"(
    const i = window.__VELTO_INTERNALS__;
    const realFetch = window.fetch;
    let fetches = 0;
    window.fetch = (...args) => {
      fetches += 1;
      return fetches === 1 ? Promise.reject(new TypeError('blocked')) : realFetch(...args);
    };
    const first = await i.invoke('plugin:test|echo', {n: 1, u: new Uint8Array([9])});
    const second = await i.invoke('plugin:test|echo', new Uint8Array([1, 2]));
    const refused = await i.invoke('plugin:window|set_title', {}).catch((e) => 'rejected: ' + e);
    const big = await i.invoke('plugin:test|echo', {list: Array(3000).fill(7)});
    return {first, second, refused, bigLength: big.list.length, fetches};
  )");
  EXPECT_EQ(result, json::parse(R"({"first": {"n": 1, "u": [9]}, "second": [1, 2], "refused":
      "rejected: Command plugin:window|set_title not allowed by ACL", "bigLength": 3000, "fetches": 1})"))
      << "a byte payload on the message handler arrives as an array of numbers inside the JSON message";
}

TEST_F(PageBridge, MessageHandlerRepliesThroughTheReplyChannelUnlessTheSchemeIsBlocked) {
  start();
  // post writes the message itself, so the test controls the options and the spacing.
  // JSON.stringify leaves out options that are undefined, and a line break as the last argument
  // spreads the message over many lines. console.error is replaced to catch what the shell reports
  // about the text that is not JSON.
  const auto result = evaluate(R"(
    const i = window.__VELTO_INTERNALS__;
    const errors = [];
    console.error = (message) => errors.push(String(message));
    const post = (payload, options, space) => new Promise((resolve, reject) => {
      const callback = i.transformCallback(resolve, true);
      const error = i.transformCallback(reject, true);
      window.ipc.postMessage(JSON.stringify({cmd: 'plugin:test|echo', callback, error, payload, options,
                                             __VELTO_INVOKE_KEY__: 'test-invoke-key-0123'}, null, space));
    });
    const small = await post({a: 1});
    const spread = await post({lines: 'a\nb'}, undefined, '\n');
    const large = await post({text: 'x'.repeat(9000)});
    const blocked = await post([1, 2], {customProtocolIpcBlocked: true});
    const text = await post('plain');
    window.ipc.postMessage('not json');
    await new Promise((resolve) => setTimeout(resolve, 100));
    return {small, spread, large: large.text.length, blocked, text, errors};
  )");
  ASSERT_TRUE(result.contains("errors")) << result;
  // An object goes back through the reply channel, as message_answer decides; the blocked array
  // and the plain string below come back as scripts. The page must not see a difference.
  EXPECT_EQ(result["small"], json::parse(R"({"a": 1})"));
  EXPECT_EQ(result["spread"], json::parse(R"({"lines": "a\nb"})")) << "a message written over many lines arrives whole";
  EXPECT_EQ(result["large"], 9000);
  EXPECT_EQ(result["blocked"], json::parse("[1, 2]"));
  EXPECT_EQ(result["text"], "plain");
  // Exactly one error, for 'not json': the good messages before it must not have logged anything.
  ASSERT_EQ(result["errors"].size(), 1u) << result;
  EXPECT_TRUE(result["errors"][0].get<std::string>().starts_with("JSON error: [json.exception.parse_error.101]"))
      << result["errors"];
}

TEST_F(PageBridge, EventsReachTheListenersTheirTargetChooses) {
  start();
  // Registers one listener for each kind of target, all for the event "e". Each one records its
  // own target kind next to what it received, so the later checks can tell which were reached. The
  // ids are kept on window, since each evaluate call has its own local variables.
  const auto registered = evaluate(R"(
    const i = window.__VELTO_INTERNALS__;
    window.got = [];
    const listen = (event, target) => i.invoke('plugin:event|listen',
        {event, target, handler: i.transformCallback((e) => window.got.push([target.kind, e.event, e.payload, e.id]))});
    window.ids = [await listen('e', {kind: 'Any'}), await listen('e', {kind: 'Window', label: 'main'}),
                  await listen('e', {kind: 'WebviewWindow', label: 'main'}), await listen('e', {kind: 'App'}),
                  await listen('e', {kind: 'AnyLabel', label: 'main'})];
    const registry = window.__internal_unstable_listeners_object_id__;
    const d = Object.getOwnPropertyDescriptor(window, '__internal_unstable_listeners_object_id__');
    const member = Object.getOwnPropertyDescriptor(registry.e, String(window.ids[0]));
    return {ids: window.ids, global: [d.writable, d.enumerable, d.configurable], member: [member.writable, member.configurable],
            proto: Object.getPrototypeOf(registry)};
  )");
  ASSERT_TRUE(registered.contains("ids")) << registered;
  // The first id is taken from the run; only the ones after it are expected to follow without
  // gaps.
  const auto first = registered["ids"][0].get<std::uint32_t>();
  EXPECT_EQ(registered["ids"], json::array({first, first + 1, first + 2, first + 3, first + 4}));
  EXPECT_EQ(registered["global"], json::parse("[false, false, false]"));
  // A registered listener cannot be overwritten but is configurable, so it can still be deleted
  // when it is unregistered. The registry itself is fully locked.
  EXPECT_EQ(registered["member"], json::parse("[false, true]"));
  // Without a prototype, an event named like a member of Object, such as "toString", finds nothing
  // it should not.
  EXPECT_EQ(registered["proto"], nullptr);

  // Clears the record, runs the given script, and waits 50 ms for events that arrive after the
  // call's own answer. Ids are returned relative to the first one, so the listeners are 0 to 4 in
  // the order they were registered.
  const auto received = [&](const std::string& emit) {
    return evaluate(R"(
      window.got = [];
      )" + emit + R"(
      await new Promise((resolve) => setTimeout(resolve, 50));
      return window.got.map(([kind, event, payload, id]) => [kind, event, payload, id - window.ids[0]]);
    )");
  };
  // A target of kind Window reaches listeners for Any, for that Window and for AnyLabel with the
  // same label, but not the WebviewWindow listener, although its label is the same.
  EXPECT_EQ(received("await window.__VELTO_INTERNALS__.invoke('plugin:event|emit_to', "
                     "{target: {kind: 'Window', label: 'main'}, event: 'e', payload: {n: 1}});"),
            json::parse(R"([["Any", "e", {"n": 1}, 0], ["Window", "e", {"n": 1}, 1], ["AnyLabel", "e", {"n": 1}, 4]])"));
  // Without a payload the listeners get null. The App target has no label, so AnyLabel is not
  // reached.
  EXPECT_EQ(received("await window.__VELTO_INTERNALS__.invoke('plugin:event|emit_to', "
                     "{target: {kind: 'App'}, event: 'e'});"),
            json::parse(R"([["Any", "e", null, 0], ["App", "e", null, 3]])"));
  // emit names no target and reaches all five.
  EXPECT_EQ(received("await window.__VELTO_INTERNALS__.invoke('plugin:event|emit', {event: 'e', payload: 'p'});"),
            json::parse(R"([["Any","e","p",0],["Window","e","p",1],["WebviewWindow","e","p",2],["App","e","p",3],["AnyLabel","e","p",4]])"));

  // The shell's own window events follow the window rule: "AnyLabel" listeners do not get them.
  EXPECT_TRUE(bridge->events().has_page_listener("e", "main"));
  (void)evaluate("window.got = [];");
  // The payload is passed as JSON text and arrives in the page as an object. WebviewWindow is
  // reached here, unlike with the Window target of emit_to above.
  ASSERT_TRUE(bridge->events().emit_to_window(*port, "main", "e", R"({"width":800,"height":600})"));
  EXPECT_EQ(evaluate("return window.got.map(([kind, event, payload, id]) => [kind, event, payload, id - window.ids[0]]);"),
            json::parse(R"([["Any","e",{"width":800,"height":600},0],["Window","e",{"width":800,"height":600},1],)"
                        R"(["WebviewWindow","e",{"width":800,"height":600},2]])"));

  // Removes the first four listeners and leaves AnyLabel, number 4. A listener is known in two
  // places, so both steps are made: unlisten takes it from the shell's table, unregisterListener
  // from the page's registry.
  EXPECT_EQ(received(R"(
      const i = window.__VELTO_INTERNALS__;
      for (const id of window.ids.slice(0, 4)) {
        await i.invoke('plugin:event|unlisten', {event: 'e', eventId: id});
        window.__VELTO_EVENT_PLUGIN_INTERNALS__.unregisterListener('e', id);
      }
      await i.invoke('plugin:event|emit', {event: 'e'});)"),
            json::parse(R"([["AnyLabel", "e", null, 4]])"));
  // One listener is left, but it is of kind AnyLabel, which window events do not reach, so for the
  // shell there is nobody to tell.
  EXPECT_FALSE(bridge->events().has_page_listener("e", "main"));
}

TEST_F(PageBridge, AReloadedPageKeepsItsOldListenersOnTheShellSideOnly) {
  start();
  const auto before = evaluate(R"(
    const i = window.__VELTO_INTERNALS__;
    return await i.invoke('plugin:event|listen', {event: 'e', target: {kind: 'Any'}, handler: i.transformCallback(() => {})});
  )");
  ASSERT_TRUE(before.is_number()) << before;
  // Loading another address discards the page's callbacks and registry, but the shell is not told
  // to forget the listener.
  ASSERT_TRUE(load(server.url("/other")));
  // The event now goes out for two ids, of which the new page knows one. runCallback(7, null) is a
  // call with an id nobody registered, made to compare: that one has to warn.
  const auto after = evaluate(R"(
    const i = window.__VELTO_INTERNALS__;
    const warnings = [];
    console.warn = (message) => warnings.push(String(message));
    window.got = [];
    const id = await i.invoke('plugin:event|listen', {event: 'e', target: {kind: 'Any'},
                                                      handler: i.transformCallback((e) => window.got.push(e.id))});
    await i.invoke('plugin:event|emit', {event: 'e'});
    await new Promise((resolve) => setTimeout(resolve, 50));
    i.runCallback(7, null);
    return {id, got: window.got, warnings};
  )");
  ASSERT_TRUE(after.contains("id")) << after;
  // The shell goes on counting over the reload, so an old id cannot be mistaken for a new
  // listener.
  EXPECT_EQ(after["id"], before.get<std::uint32_t>() + 1);
  EXPECT_EQ(after["got"], json::array({before.get<std::uint32_t>() + 1})) << "the old page's id is skipped";
  // The single warning is the one for id 7; skipping the old listener is silent.
  ASSERT_EQ(after["warnings"].size(), 1u) << after;
  EXPECT_NE(after["warnings"][0].get<std::string>().find("callback id 7"), std::string::npos) << after;
  // Both entries are still in the shell's table, the old page's included.
  EXPECT_EQ(bridge->events().table().entries("main", "e").size(), 2u);
}

TEST_F(PageBridge, ChannelMessagesArriveInlineOrThroughTheStore) {
  start();
  // The page hands over a callback id, and the channel made from it in C++ calls that callback for
  // each message.
  const auto id = evaluate(R"(
    const i = window.__VELTO_INTERNALS__;
    window.messages = [];
    return i.transformCallback((m) => window.messages.push(m));
  )");
  ASSERT_TRUE(id.is_number()) << id;
  {
    // The inner scope ends the channel: its destructor sends the closing message, which the page
    // sees as "end" with index 4.
    DataChannel channel(id.get<std::uint32_t>(), port, bridge->channels());
    // The sizes stand just below and at 1,024 bytes for raw data and 8,192 bytes for JSON. For
    // JSON the quotes count: 8,189 characters and 2 quotes are 8,191 bytes.
    ASSERT_TRUE(channel.send(ChannelBody::bytes(Bytes(1023, 1))));
    ASSERT_TRUE(channel.send(ChannelBody::bytes(Bytes(1024, 2))));
    ASSERT_TRUE(channel.send(ChannelBody::json(json(std::string(8189, 'a')).dump())));  // 8,191 bytes
    ASSERT_TRUE(channel.send(ChannelBody::json(json(std::string(8190, 'b')).dump())));  // 8,192 bytes
  }
  // Waits for five messages, the four sent and the end. They are sorted by index before the
  // comparison, because one that the page has to fetch may arrive after a later one sent inline.
  // The fetch made by hand at the end must find nothing under id 0.
  const auto result = evaluate(R"(
    await new Promise((resolve) => { const check = () => window.messages.length >= 5 ? resolve() : setTimeout(check, 10); check(); });
    const describe = (m) => m.end ? ['end', m.index]
        : m.message instanceof ArrayBuffer ? ['bytes', m.index, m.message.byteLength, new Uint8Array(m.message)[0]]
        : ['json', m.index, m.message.length, m.message[0]];
    const stored = await window.__VELTO_INTERNALS__.invoke('plugin:__VELTO_CHANNEL__|fetch', null,
        {headers: {'Velto-Channel-Id': '0'}}).catch((e) => 'rejected: ' + e);
    return {messages: window.messages.map(describe).sort((a, b) => a[1] - b[1]), again: stored};
  )");
  EXPECT_EQ(result, json::parse(R"({"messages": [["bytes", 0, 1023, 1], ["bytes", 1, 1024, 2], ["json", 2, 8189, "a"],
                                                 ["json", 3, 8190, "b"], ["end", 4]],
                                    "again": "rejected: data not found"})"));
}

// Reads a script from the source tree as it is. A file that cannot be opened gives an empty string
// and no error at this point.
std::string read_script(const char* name) {
  std::ifstream file(std::string(QUILLORA_SOURCE_DIR) + "/bridge/js/" + name);
  std::stringstream text;
  text << file.rdbuf();
  return text.str();
}

// Frames get none of the scripts, so a frame of the page can run the core part alone, before any
// "ipc" exists.
TEST_F(PageBridge, InvokeBeforeIpcExistsIsDeliveredOnceItDoes) {
  start();
  // Both scripts run in this order, marker before core. They are written into the page's script as
  // a JSON array, so their quotes and line breaks need no further care.
  const json scripts = {read_script("marker.js"), read_script("core.js")};
  // "bare" confirms that the frame started without the bridge; otherwise the test would not be
  // running the core part alone. Two calls are made while there is no "ipc", and after 120 ms
  // nothing may have been sent. Once it is defined, both must arrive in order within 200 ms. The
  // members of the result are evaluated in turn, so "sent" is read after the first answer has
  // come.
  const auto result = evaluate("const scripts = " + scripts.dump() + R"(;
    const frame = document.createElement('iframe');
    document.body.appendChild(frame);
    const w = frame.contentWindow;
    const bare = w.__VELTO_INTERNALS__ === undefined;
    for (const script of scripts) w.eval(script);
    const i = w.__VELTO_INTERNALS__;
    const sent = [];
    const first = i.invoke('plugin:a|b', {n: 1});
    i.invoke('plugin:a|c');
    await new Promise((resolve) => setTimeout(resolve, 120));
    const queued = sent.length;
    const defined = performance.now();
    Object.defineProperty(i, 'ipc', {value: (message) => {
      sent.push([message.cmd, message.payload, performance.now() - defined]);
      i.runCallback(message.callback, 'done');
    }});
    return {bare, queued, answer: await first,
            sent: sent.map(([cmd, payload, after]) => [cmd, payload, after < 200])};
  )");
  EXPECT_EQ(result, json::parse(R"({"bare": true, "queued": 0, "answer": "done",
      "sent": [["plugin:a|b", {"n": 1}, true], ["plugin:a|c", {}, true]]})"));
}

TEST_F(PageBridge, TheShellsOwnSchemeFailsWithItsText) {
  start();
  const auto result = evaluate(R"(
    const r = await fetch('velto://localhost/index.html');
    return [r.status, r.headers.get('Content-Type'), await r.text()];
  )");
  // The text names the path without its leading slash, and the failure is plain text like those of
  // the ipc scheme.
  EXPECT_EQ(result, json::parse(R"([500, "text/plain", "asset index.html not found"])"));
}

TEST_F(PageBridge, WindowEventsReachTheListenersOfTheirWindow) {
  start();
  // Connects the GTK window's signals to the bridge under the label "main"; the listeners
  // registered next use that label, apart from one for "other" that must stay silent.
  shell::connect_window_events(*bridge, *port, GTK_WINDOW(window_), "main");
  (void)evaluate(R"(
    const i = window.__VELTO_INTERNALS__;
    window.got = [];
    for (const [event, target] of [['velto://move', {kind: 'Window', label: 'main'}],
                                   ['velto://resize', {kind: 'WebviewWindow', label: 'main'}],
                                   ['velto://resize', {kind: 'AnyLabel', label: 'main'}],
                                   ['velto://focus', {kind: 'Any'}], ['velto://blur', {kind: 'Window', label: 'main'}],
                                   ['velto://close-requested', {kind: 'Window', label: 'main'}],
                                   ['velto://focus', {kind: 'Window', label: 'other'}]]) {
      await i.invoke('plugin:event|listen', {event, target,
          handler: i.transformCallback((e) => window.got.push([e.event, target.kind, e.payload]))});
    }
  )");
  // Asks before a close whether the page wants to hear of it; the Window listener for
  // close-requested is enough for a yes.
  EXPECT_TRUE(bridge->events().has_page_listener(window_events::close_requested, "main"));

  // Clears the record, runs the action, then runs the main loop for 200 ms, so that GTK's signals
  // and the scripts they lead to are done before the record is read.
  const auto events_after = [&](auto action) {
    (void)evaluate("window.got = [];");
    action();
    tests::spin_for(200ms);
    return evaluate("return window.got;");
  };
  const auto resized = events_after([&] {
    gtk_window_resize(GTK_WINDOW(window_), 500, 300);
    // The window takes its new size while the main loop runs, so this waits until GTK reports it.
    tests::spin_until([&] {
      int w = 0, h = 0;
      gtk_window_get_size(GTK_WINDOW(window_), &w, &h);
      return w == 500 && h == 300;
    });
  });
  // The checks look at the last two entries, so there must be at least two. More are allowed,
  // since a window may pass through other sizes first.
  ASSERT_TRUE(resized.is_array() && resized.size() >= 2) << resized;
  const auto scale = gtk_widget_get_scale_factor(window_);
  // A change of size is reported as a pair, the move before the resize, so the entry before the
  // last is the move.
  EXPECT_EQ(resized[resized.size() - 2][0], "velto://move");
  EXPECT_TRUE(resized[resized.size() - 2][2].contains("x")) << resized;
  // Sizes are sent in device pixels: with a scale factor of 2, 500 by 300 becomes 1000 by 600. The
  // doubled braces are how fmt writes a single one.
  EXPECT_EQ(resized.back(), json::parse(fmt::format(R"(["velto://resize", "WebviewWindow", {{"width": {}, "height": {}}}])",
                                                    500 * scale, 300 * scale)))
      << "AnyLabel listeners do not get the window's own events";

  // Builds the focus event by hand, so the result does not depend on a window manager giving the
  // window the focus.
  const auto focus = [&](bool in) {
    GdkEvent* event = gdk_event_new(GDK_FOCUS_CHANGE);
    // The event owns a reference to its window and gdk_event_free releases it, so one has to be
    // taken here.
    event->focus_change.window = GDK_WINDOW(g_object_ref(gtk_widget_get_window(window_)));
    event->focus_change.in = in;
    gboolean handled = FALSE;
    // These signals return a gboolean, so the emission needs a place to store it, even though the
    // value is not used.
    g_signal_emit_by_name(window_, in ? "focus-in-event" : "focus-out-event", event, &handled);
    gdk_event_free(event);
  };
  // Only the Any listener hears it; the other focus listener is registered for the label "other".
  EXPECT_EQ(events_after([&] { focus(true); }), json::parse(R"([["velto://focus", "Any", null]])"));
  EXPECT_EQ(events_after([&] { focus(false); }), json::parse(R"([["velto://blur", "Window", null]])"));
  // Sent directly through emit_window_event, without closing the window, which is still needed.
  // The payload "null" is JSON text.
  EXPECT_EQ(events_after([&] {
              ASSERT_TRUE(emit_window_event(bridge->events(), *port, "main", window_events::close_requested, "null"));
            }),
            json::parse(R"([["velto://close-requested", "Window", null]])"));
}

// The test's own session bus (the gui tests run on a private one) stands in for the desktop portal.
TEST_F(PageBridge, ColorSchemeChangesReachEveryWindowAsThemeChanged) {
  start();
  GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
  if (!bus) GTEST_SKIP() << "no session bus";
  // Signals on the bus can be matched by their sender's well-known name, so this connection asks
  // for the portal's name before it sends any.
  GVariant* owned = g_dbus_connection_call_sync(bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                                                "RequestName", g_variant_new("(su)", "org.freedesktop.portal.Desktop", 4u),
                                                G_VARIANT_TYPE("(u)"), G_DBUS_CALL_FLAGS_NONE, -1, nullptr, nullptr);
  ASSERT_TRUE(owned);
  g_variant_unref(owned);
  // The last argument supplies the labels of the windows to tell, here just the one the page
  // listens for.
  shell::ColorSchemeWatch watch(*bridge, *port, [] { return std::vector<std::string>{"main"}; });
  // The bus does not keep signals for later subscribers, so one sent before the watch is listening
  // would be lost.
  ASSERT_TRUE(tests::spin_until([&] { return watch.listening(); }, 5s)) << "the watch reaches the bus in the background";
  (void)evaluate(R"(
    const i = window.__VELTO_INTERNALS__;
    window.got = [];
    await i.invoke('plugin:event|listen', {event: 'velto://theme-changed', target: {kind: 'Window', label: 'main'},
                                           handler: i.transformCallback((e) => window.got.push(e.payload))});
  )");
  // Sends one SettingChanged signal with its namespace, key and a variant. g_variant_new takes
  // over the new value, so it is not released here.
  const auto change = [&](const char* name_space, const char* key, GVariant* value) {
    g_dbus_connection_emit_signal(bus, nullptr, "/org/freedesktop/portal/desktop", "org.freedesktop.portal.Settings",
                                  "SettingChanged", g_variant_new("(ssv)", name_space, key, value), nullptr);
  };
  change("org.freedesktop.appearance", "color-scheme", g_variant_new_uint32(1));
  change("org.freedesktop.appearance", "accent-color", g_variant_new_uint32(1));
  change("org.freedesktop.appearance", "color-scheme", g_variant_new_uint32(2));
  change("org.freedesktop.appearance", "color-scheme", g_variant_new_uint32(0));
  // Four signals but three events: the change of accent-color must not be reported.
  EXPECT_TRUE(tests::spin_until([&] { return evaluate("return window.got.length;") == 3; }, 5s));
  // 1 gives "dark", while 2 and 0 both give "light". The second "light" is sent as well, so an
  // unchanged result is not held back.
  EXPECT_EQ(evaluate("return window.got;"), json::parse(R"(["dark", "light", "light"])"));
  g_object_unref(bus);
}

TEST_F(PageBridge, ARemotePageIsCheckedAgainstTheRemoteGrants) {
  // The remote grant names port 3000, so no other port will do. Up to 50 tries with 100 ms between
  // them give a port still in use about 5 seconds to become free, after which the test is skipped.
  bool bound = false;
  for (int attempt = 0; attempt < 50 && !bound; ++attempt) {
    bound = server.start(3000);
    if (!bound) std::this_thread::sleep_for(100ms);
  }
  if (!bound) GTEST_SKIP() << "port 3000 on loopback is taken; the remote caller needs http://localhost:3000/";
  // This start was only a trial: start() below starts the server on the same port itself.
  server.stop();
  // The front end is another address than the one the page is loaded from, and that makes this
  // page a remote caller.
  start("https://quillora.example/", 3000);
  const auto result = evaluate(R"(
    const i = window.__VELTO_INTERNALS__;
    const fail = (e) => 'rejected: ' + e;
    return {
      origin: location.origin,
      echo: await i.invoke('plugin:test|echo', {a: 1}).catch(fail),
      listen: typeof await i.invoke('plugin:event|listen', {event: 'e', target: {kind: 'Any'}, handler: 1}).catch(fail),
      own: await i.invoke('own_command').catch(fail),
      refused: await i.invoke('plugin:process|exit', {}).catch(fail),
      fetch: await i.invoke('plugin:__VELTO_CHANNEL__|fetch', null, {headers: {'Velto-Channel-Id': '5'}}).catch(fail),
    };
  )");
  // own_command is refused by the ACL here, while a local page is told that it is not found, so a
  // remote page does not learn which commands exist. The channel fetch passes the permission check
  // and fails only because nothing is stored under id 5.
  EXPECT_EQ(result, json::parse(R"({"origin": "http://localhost:3000", "echo": {"a": 1}, "listen": "number",
    "own": "rejected: Command own_command not allowed by ACL",
    "refused": "rejected: Command plugin:process|exit not allowed by ACL",
    "fetch": "rejected: data not found"})"));
}

}  // namespace
}  // namespace quillora::bridge::testing
