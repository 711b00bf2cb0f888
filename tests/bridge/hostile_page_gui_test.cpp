// The page bridge in a real web view against pages that attack it: bodies nested to exhaust the
// stack, ungranted frames and documents holding this run's key, and floods of unanswered calls.
#include <gtest/gtest.h>

#include "tests/bridge/gui_fixture.h"

namespace quillora::bridge::testing {
namespace {

using nlohmann::json;
using namespace std::chrono_literals;

class HostilePage : public PageBridgeTest {
 protected:
  // A local page (the front end is the test server) with the real grants.
  void start_local() {
    ASSERT_TRUE(server.start());
    make_bridge(server.origin() + "/");
    ASSERT_TRUE(load(server.url("/")));
  }
};

// "plugin:event|emit" copies and writes out its payload by recursion; a body nested past the
// limit is refused by the reader on both roads, and the process goes on serving.
TEST_F(HostilePage, DeeplyNestedBodiesAreRefusedOnBothRoadsAndTheProcessLives) {
  start_local();
  const auto result = tests::evaluate(view_, R"(
    const key = 'test-invoke-key-0123';
    const body = (depth) => '{"event":"x","payload":' + '['.repeat(depth) + ']'.repeat(depth) + '}';
    const scheme = (depth) => fetch('ipc://localhost/plugin%3Aevent%7Cemit', {method: 'POST', body: body(depth),
        headers: {'Content-Type': 'application/json', 'Velto-Invoke-Key': key, 'Velto-Callback': '1', 'Velto-Error': '2'}})
      .then(async (r) => [r.status, await r.text()]);
    const errors = [];
    console.error = (message) => errors.push(String(message));
    const message = (depth) => new Promise((resolve) => {
      const i = window.__VELTO_INTERNALS__;
      const callback = i.transformCallback(() => resolve('answered'), true);
      const error = i.transformCallback((e) => resolve('error: ' + e), true);
      window.ipc.postMessage('{"cmd":"plugin:event|emit","callback":' + callback + ',"error":' + error +
                             ',"payload":' + body(depth) + ',"__VELTO_INVOKE_KEY__":"' + key + '"}');
      setTimeout(() => resolve('no answer'), 1000);
    });
    // The body object is one level: a payload of 511 levels makes a body of 512.
    return {
      schemeAtLimit: await scheme(511), schemePast: await scheme(512), schemeAttack: await scheme(100000),
      messageAtLimit: await message(511), messagePast: await message(512), messageAttack: await message(100000),
      errors,
      after: await window.__VELTO_INTERNALS__.invoke('plugin:event|emit', {event: 'x', payload: [[1]]}),
    };
  )", 30s);
  EXPECT_EQ(result, json::parse(R"({
    "schemeAtLimit": [200, "null"], "schemePast": [500, "JSON nested deeper than 512 levels"],
    "schemeAttack": [500, "JSON nested deeper than 512 levels"],
    "messageAtLimit": "answered", "messagePast": "no answer", "messageAttack": "no answer",
    "errors": ["JSON error: JSON nested deeper than 512 levels", "JSON error: JSON nested deeper than 512 levels"],
    "after": null})"));
}

}  // namespace
}  // namespace quillora::bridge::testing
