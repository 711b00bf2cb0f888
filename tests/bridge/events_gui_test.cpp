// Events as a page meets them in a real web view: names of every valid shape reach their
// listeners, the page's registry and delivery scripts stand up to pages without listeners, and
// the event commands refuse bad names and targets with their texts.
#include <gtest/gtest.h>

#include "tests/bridge/gui_fixture.h"

namespace quillora::bridge::testing {
namespace {

using nlohmann::json;

// The steps of the setup depend on each other: the bridge is made for the server's origin, so the
// server starts first, and the page loads last, once there is a bridge to answer it.
class PageEvents : public PageBridgeTest {
 protected:
  void SetUp() override {
    PageBridgeTest::SetUp();
    ASSERT_TRUE(server.start(0));
    make_bridge(server.origin() + "/");
    ASSERT_TRUE(load(server.url("/")));
  }
};

// `__proto__` and `constructor` are found on any ordinary JavaScript object, so a registry that
// looked names up through the prototype chain would meet those instead of its listeners.
TEST_F(PageEvents, NamesOfEveryValidShapeReachTheirOwnListeners) {
  // Each callback records the name it was registered under next to the event's own name and
  // payload, so a delivery to the wrong listener shows as a mixed triple. The pause of 50 ms lets
  // the deliveries run before `got` is read.
  const auto result = evaluate(R"(
    const i = window.__VELTO_INTERNALS__;
    const names = ['', '\u00e9v\u00e9nement', '\u4e8b\u4ef6', '__proto__', 'constructor', 'a:b/c-d_e'];
    window.got = [];
    const ids = [];
    for (const name of names) {
      ids.push(await i.invoke('plugin:event|listen', {event: name, target: {kind: 'Any'},
          handler: i.transformCallback((e) => window.got.push([name, e.event, e.payload]))}));
    }
    for (const name of names) await i.invoke('plugin:event|emit', {event: name, payload: name});
    await new Promise((resolve) => setTimeout(resolve, 50));
    const registry = window.__internal_unstable_listeners_object_id__;
    const d = Object.getOwnPropertyDescriptor(registry, '');
    return {ids, got: window.got,
            eventObject: [d.writable, d.enumerable, d.configurable, Object.getPrototypeOf(d.value)]};
  )");
  ASSERT_TRUE(result.contains("ids")) << result;
  EXPECT_EQ(result["ids"], json::parse("[0, 1, 2, 3, 4, 5]")) << "the first listener of a run is 0";
  // Every name is emitted with itself as payload, so each triple holds the same text three times,
  // in the order of emission.
  json expected = json::array();
  for (const auto* name : {"", "\u00e9v\u00e9nement", "\u4e8b\u4ef6", "__proto__", "constructor", "a:b/c-d_e"}) {
    expected.push_back({name, name, name});
  }
  EXPECT_EQ(result["got"], expected);
  // The page can neither replace, list nor delete the entry of an event. Its null prototype means
  // that an id such as `toString` finds nothing inherited.
  EXPECT_EQ(result["eventObject"], json::parse("[false, false, false, null]"));
  // The native table also keeps `__proto__` as a plain key, with the one listener registered
  // above.
  EXPECT_EQ(bridge->events().table().entries("main", "__proto__").size(), 1u);
}

// A payload reaches the listeners as the page wrote it: members in the page's order, numbers and
// texts unchanged.
TEST_F(PageEvents, PayloadsArriveAsThePageSentThem) {
  // `zeta` stands before `alpha` because `nlohmann::json` sorts object members, so a payload
  // parsed and written again that way would arrive reordered. The big number is above the signed
  // 64-bit range, and U+2028 counts as a line break in JavaScript source. Both sides are
  // stringified in the page, which keeps their order visible in the text. The loop waits at most
  // about one second (100 turns of 10 ms).
  const auto result = evaluate(R"(
    const i = window.__VELTO_INTERNALS__;
    const payload = {zeta: 1, alpha: [2.5, {y: -3e-7, x: '\u2028\u00e9\ud83d\ude00"'}], big: 12345678901234567890,
                     nested: {b: null, a: true}};
    let got;
    await i.invoke('plugin:event|listen', {event: 'order', target: {kind: 'Any'},
        handler: i.transformCallback((e) => { got = e.payload; })});
    await i.invoke('plugin:event|emit', {event: 'order', payload});
    for (let n = 0; n < 100 && got === undefined; ++n) await new Promise((resolve) => setTimeout(resolve, 10));
    return {sent: JSON.stringify(payload), got: JSON.stringify(got)};
  )");
  ASSERT_TRUE(result.contains("got")) << result;
  EXPECT_EQ(result["got"], result["sent"]);
}

// `constructor` with `name` and `length`, and `__proto__` with `toString`, name things that plain
// objects inherit, which an unguarded lookup would take for listeners. A throw in any of these
// calls would keep the script from returning its result.
TEST_F(PageEvents, DeliveryAndUnregisteringStandWithoutAnyListener) {
  const auto result = evaluate(R"(
    const before = window.__internal_unstable_listeners_object_id__;
    window.__internal_unstable_listeners_function_id__({event: 'e', payload: 1}, [0, 1]);
    window.__internal_unstable_listeners_function_id__({event: 'constructor', payload: 1}, ['name', 'length']);
    const unregister = window.__VELTO_EVENT_PLUGIN_INTERNALS__.unregisterListener;
    unregister('e', 0);
    unregister('constructor', 'name');
    unregister('__proto__', 'toString');
    return {before: typeof before, registry: typeof window.__internal_unstable_listeners_object_id__};
  )");
  // Neither delivering nor unregistering creates the registry as a side effect.
  EXPECT_EQ(result, json::parse(R"({"before": "undefined", "registry": "undefined"})"));
}

TEST_F(PageEvents, EventCommandsRefuseBadNamesAndTargetsWithTheirTexts) {
  // `call` turns a rejection into a value, so one refusal does not end the script and all seven
  // outcomes come back in call order.
  const auto result = evaluate(R"(
    const i = window.__VELTO_INTERNALS__;
    const call = (command, args) => i.invoke('plugin:event|' + command, args).then((v) => ['ok', v], (e) => ['error', e]);
    return [
      await call('listen', {event: 'a.b', target: {kind: 'Any'}, handler: 1}),
      await call('unlisten', {event: 'a b', eventId: 0}),
      await call('emit_to', {target: {kind: 'Any'}, event: 'x*'}),
      await call('emit_to', {target: {kind: 'Nope'}, event: 'e'}),
      await call('listen', {event: 'e', target: {kind: 'Window'}, handler: 1}),
      await call('unlisten', {event: 'e', eventId: 12345}),
      await call('emit_to', {target: {kind: 'App'}, event: 'nobody', payload: null}),
    ];
  )");
  // The last two calls succeed: removing an unknown listener id and emitting an event nobody
  // listens to both answer null.
  EXPECT_EQ(result, json::parse(R"([
    ["error", "invalid args `event` for command `listen`: Event name must include only alphanumeric characters, `-`, `/`, `:` and `_`."],
    ["error", "invalid args `event` for command `unlisten`: Event name must include only alphanumeric characters, `-`, `/`, `:` and `_`."],
    ["error", "invalid args `event` for command `emit_to`: Event name must include only alphanumeric characters, `-`, `/`, `:` and `_`."],
    ["error", "invalid args `target` for command `emit_to`: unknown variant `Nope`, expected one of `Any`, `AnyLabel`, `App`, `Window`, `Webview`, `WebviewWindow`"],
    ["error", "invalid args `target` for command `listen`: missing field `label`"],
    ["ok", null],
    ["ok", null]
  ])"));
  // The `listen` call for `e` failed on its target, so it must not have left an entry behind.
  EXPECT_TRUE(bridge->events().table().entries("main", "e").empty());
}

}  // namespace
}  // namespace quillora::bridge::testing
