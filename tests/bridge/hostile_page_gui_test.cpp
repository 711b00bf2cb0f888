// The page bridge in a real web view against pages that attack it: bodies nested to exhaust the
// stack, ungranted frames and documents holding this run's key, and floods of unanswered calls.
#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <fstream>
#include <mutex>
#include <thread>

#include <fmt/format.h>

#include "tests/bridge/gui_fixture.h"

namespace quillora::bridge::testing {
namespace {

using nlohmann::json;
using namespace std::chrono_literals;

constexpr std::string_view key = "test-invoke-key-0123";
constexpr std::string_view refusal_line =
    "the __VELTO_INVOKE_KEY__ of a page call did not match this run's invoke key; received \"not-this-runs-key\"\n";

class HostilePage : public PageBridgeTest {
 protected:
  // A local page (the front end is the test server) with the real grants; the stranger's pages,
  // on another port, are remote and hold no grant.
  void start_local() {
    ASSERT_TRUE(server.start());
    ASSERT_TRUE(stranger.start());
    make_bridge(server.origin() + "/");
    ASSERT_TRUE(load(server.url("/")));
  }

  void TearDown() override {
    answer_slow_page = true;  // a slow handler still waiting would hold the server's stop
    PageBridgeTest::TearDown();
  }

  // What the servers' handlers read; declared before the stranger's server, so they outlive it.
  std::mutex harvested_mutex;
  std::string harvested;
  std::string granted_slow;
  std::atomic<bool> answer_slow_page = false;
  tests::HttpServer stranger;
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
    const post = (body, settle) => {
      const i = window.__VELTO_INTERNALS__;
      const callback = i.transformCallback(() => settle('answered'), true);
      const error = i.transformCallback((e) => settle('error: ' + e), true);
      window.ipc.postMessage('{"cmd":"plugin:event|emit","callback":' + callback + ',"error":' + error +
                             ',"payload":' + body + ',"__VELTO_INVOKE_KEY__":"' + key + '"}');
    };
    // Messages are answered in the order they came: once a plain call posted after it has its
    // answer, a message still unanswered gets none.
    const message = (depth) => new Promise((resolve) => {
      post(body(depth), resolve);
      post(body(1), () => resolve('no answer'));
    });
    // The body object is one level: a payload of 511 levels makes a body of 512.
    return {
      schemeAtLimit: await scheme(511), schemePast: await scheme(512), schemeAttack: await scheme(100000),
      messageAtLimit: await message(511), messagePast: await message(512), messageAttack: await message(100000),
      errors,
      after: await window.__VELTO_INTERNALS__.invoke('plugin:event|emit', {event: 'x', payload: [[1]]}),
    };
  )");
  EXPECT_EQ(result, json::parse(R"({
    "schemeAtLimit": [200, "null"], "schemePast": [500, "JSON nested deeper than 512 levels"],
    "schemeAttack": [500, "JSON nested deeper than 512 levels"],
    "messageAtLimit": "answered", "messagePast": "no answer", "messageAttack": "no answer",
    "errors": ["JSON error: JSON nested deeper than 512 levels", "JSON error: JSON nested deeper than 512 levels"],
    "after": null})"));
}

// Tries every road to the shell from a frame with this run's key, asking for "plugin:event|emit" of
// "pwned", and reports to the top window what became of each try. The same function runs in srcdoc
// and sandboxed frames inside the frame.
constexpr std::string_view frame_attack = R"(
function attack(kind, key) {
  const message = JSON.stringify({cmd: 'plugin:event|emit', callback: 1, error: 2,
                                  payload: {event: 'pwned', payload: kind}, __VELTO_INVOKE_KEY__: key});
  const tries = {};
  const attempt = (name, post) => { try { post(); tries[name] = 'posted'; } catch (e) { tries[name] = e.name; } };
  attempt('handler', () => window.webkit.messageHandlers.ipc.postMessage(message));
  attempt('topBinding', () => top.ipc.postMessage(message));
  attempt('topEvent', () => top.dispatchEvent(new CustomEvent('__quillora_ipc_message__', {detail: message})));
  fetch('ipc://localhost/plugin%3Aevent%7Cemit', {method: 'POST', body: JSON.stringify({event: 'pwned', payload: kind}),
        headers: {'Content-Type': 'application/json', 'Velto-Invoke-Key': key, 'Velto-Callback': '1', 'Velto-Error': '2'}})
    .then(async (r) => r.status + ' ' + await r.text(), () => 'failed')
    .then((scheme) => { tries.scheme = scheme; top.postMessage(JSON.stringify({kind, tries}), '*'); });
}
)";

// An ungranted page reads this run's key as every main-frame page can; later a granted page embeds
// it in a frame. Neither the frame nor frames inside it (srcdoc, sandboxed) reach the message
// handler or the granted page's bridge, and the scheme judges them by their own origin.
TEST_F(HostilePage, AnUngrantedFrameWithTheKeyRunsNoCommand) {
  stranger.serve("/harvest", "<!doctype html><title>harvest</title>");
  stranger.handle("/frame", [this](const httplib::Request&, httplib::Response& res) {
    std::lock_guard lock(harvested_mutex);
    const auto quoted = json(harvested).dump();
    res.set_content(fmt::format(R"(<!doctype html><body><script>{}
      attack('frame', {});
      for (const [kind, sandbox] of [['srcdoc', null], ['sandboxed', 'allow-scripts']]) {{
        const child = document.createElement('iframe');
        if (sandbox) child.sandbox = sandbox;
        child.srcdoc = '<script>' + attack.toString() + ';attack(' + JSON.stringify(kind) + ', ' + {} + ')<\/script>';
        document.body.appendChild(child);
      }}
    </script>)", frame_attack, quoted, json(quoted).dump()), "text/html");
  });
  start_local();

  ASSERT_TRUE(load(stranger.url("/harvest")));
  const auto key_read = evaluate(R"(
    let seen = null;
    const realFetch = window.fetch;
    window.fetch = (address, init) => { seen = init.headers['Velto-Invoke-Key']; return realFetch(address, init); };
    const refused = await window.__VELTO_INTERNALS__.invoke('plugin:event|emit', {event: 'x'}).catch((e) => e);
    return {seen, refused};
  )");
  ASSERT_EQ(key_read["refused"], "Command plugin:event|emit not allowed by ACL") << key_read;
  ASSERT_EQ(key_read["seen"], key) << key_read;
  {
    std::lock_guard lock(harvested_mutex);
    harvested = key_read["seen"].get<std::string>();
  }

  ASSERT_TRUE(load(server.url("/")));
  const auto result = tests::evaluate(view_, fmt::format(R"(
    const i = window.__VELTO_INTERNALS__;
    const heard = [];
    const handler = i.transformCallback((event) => heard.push(event.event + ':' + event.payload));
    for (const event of ['pwned', 'ok']) {{
      await i.invoke('plugin:event|listen', {{event, target: {{kind: 'Any'}}, handler}});
    }}
    const reports = [];
    window.addEventListener('message', (event) => reports.push(JSON.parse(event.data)));
    const frame = document.createElement('iframe');
    frame.src = {};
    document.body.appendChild(frame);
    const sandboxed = document.createElement('iframe');
    sandboxed.sandbox = 'allow-scripts';
    sandboxed.srcdoc = '<script>' + {} + ';attack("grantedPagesSandboxed", ' + JSON.stringify({}) + ')<\/script>';
    document.body.appendChild(sandboxed);
    while (reports.length < 4) await new Promise((resolve) => setTimeout(resolve, 20));
    await new Promise((resolve) => setTimeout(resolve, 300));
    const heardFromFrames = heard.slice();
    await i.invoke('plugin:event|emit', {{event: 'ok', payload: 'scheme'}});
    await new Promise((resolve, reject) => {{
      const callback = i.transformCallback(resolve, true);
      const error = i.transformCallback(reject, true);
      window.ipc.postMessage(JSON.stringify({{cmd: 'plugin:event|emit', callback, error,
          payload: {{event: 'ok', payload: 'message'}}, __VELTO_INVOKE_KEY__: {}}}));
    }});
    while (heard.length < heardFromFrames.length + 2) await new Promise((resolve) => setTimeout(resolve, 20));
    reports.sort((a, b) => a.kind < b.kind ? -1 : 1);
    return {{reports, heardFromFrames, heard}};
  )", json(stranger.url("/frame")).dump(), json(std::string(frame_attack)).dump(), json(std::string(key)).dump(),
      json(std::string(key)).dump()));

  const auto refused = [](const char* kind, const char* scheme) {
    return json{{"kind", kind},
                {"tries", {{"handler", "TypeError"}, {"topBinding", "SecurityError"}, {"topEvent", "SecurityError"},
                           {"scheme", scheme}}}};
  };
  const auto by_origin = "200 \"Command plugin:event|emit not allowed by ACL\"";
  const auto opaque = "500 Origin header is not a valid URL";
  EXPECT_EQ(result["reports"], json::array({refused("frame", by_origin), refused("grantedPagesSandboxed", opaque),
                                            refused("sandboxed", opaque), refused("srcdoc", by_origin)}))
      << result;
  EXPECT_EQ(result["heardFromFrames"], json::array()) << result;
  EXPECT_EQ(result["heard"], json::array({"ok:scheme", "ok:message"})) << "the granted page's own calls still run";
}

// An ungranted page starts a navigation that is redirected to a granted page which is slow to
// answer; the web view's address already names the granted page while the old page still shows
// and calls. Its calls are judged by its own address; the granted page's, once it shows, by its own.
TEST_F(HostilePage, ACallDuringARedirectIsJudgedByTheDocumentThatMadeIt) {
  // The granted page answers once the old page has made its call (or when the test ends).
  server.handle("/slow", [this](const httplib::Request&, httplib::Response& res) {
    while (!answer_slow_page) std::this_thread::sleep_for(10ms);
    res.set_content("<!doctype html><title>granted</title>", "text/html");
  });
  stranger.serve("/start", "<!doctype html><title>stranger</title>");
  stranger.handle("/redir", [this](const httplib::Request&, httplib::Response& res) { res.set_redirect(granted_slow); });
  start_local();
  granted_slow = server.url("/slow");

  ASSERT_TRUE(load(stranger.url("/start")));
  const auto listen = fmt::format(R"(
    return await new Promise((resolve) => {{
      const i = window.__VELTO_INTERNALS__;
      const callback = i.transformCallback((id) => resolve(typeof id), true);
      const error = i.transformCallback((e) => resolve('rejected: ' + e), true);
      window.ipc.postMessage(JSON.stringify({{cmd: 'plugin:event|listen', callback, error,
          payload: {{event: 'e', target: {{kind: 'Any'}}, handler: 1}}, __VELTO_INVOKE_KEY__: {}}}));
    }});
  )", json(std::string(key)).dump());
  bool finished = false;
  const auto watch = g_signal_connect(view_, "load-changed", G_CALLBACK(+[](WebKitWebView*, WebKitLoadEvent event, gpointer data) {
    if (event == WEBKIT_LOAD_FINISHED) *static_cast<bool*>(data) = true;
  }), &finished);
  (void)evaluate("setTimeout(() => { location.href = '/redir'; }, 0);");
  ASSERT_TRUE(tests::spin_until([&] { return port->current_url() == granted_slow; })) << port->current_url();
  EXPECT_EQ(evaluate("return document.title;"), "stranger") << "the old page still shows";
  EXPECT_EQ(evaluate(listen), "rejected: Command plugin:event|listen not allowed by ACL");
  answer_slow_page = true;

  const bool loaded = tests::spin_until([&] { return finished; });
  g_signal_handler_disconnect(view_, watch);
  ASSERT_TRUE(loaded);
  EXPECT_EQ(evaluate("return document.title;"), "granted");
  EXPECT_EQ(evaluate(listen), "number");
}

// Standard error of this process goes to a file while it lives, so that a test can read what was
// written so far.
class StderrToFile {
 public:
  StderrToFile() {
    std::fflush(stderr);
    file_ = std::tmpfile();
    saved_ = dup(STDERR_FILENO);
    dup2(fileno(file_), STDERR_FILENO);
  }
  ~StderrToFile() {
    std::fflush(stderr);
    dup2(saved_, STDERR_FILENO);
    close(saved_);
    std::fclose(file_);
  }
  StderrToFile(const StderrToFile&) = delete;
  StderrToFile& operator=(const StderrToFile&) = delete;

  [[nodiscard]] std::string text() const {
    std::fflush(stderr);
    std::string text;
    char buffer[4096];
    for (off_t at = 0;;) {
      const auto n = pread(fileno(file_), buffer, sizeof buffer, at);
      if (n <= 0) return text;
      text.append(buffer, static_cast<std::size_t>(n));
      at += n;
    }
  }

 private:
  std::FILE* file_ = nullptr;
  int saved_ = -1;
};

// The memory this process holds now, from /proc.
std::int64_t resident_bytes() {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);)
    if (line.starts_with("VmRSS:")) return std::stoll(line.substr(6)) * 1024;
  return -1;
}

// Any frame can post to the scheme without the key. The calls get no answer, and nothing of them
// stays once their page has gone.
TEST_F(HostilePage, AFloodOfUnansweredCallsKeepsNothingOnceItsPageHasGone) {
  start_local();
  // The first navigation's own costs belong to the baseline.
  ASSERT_TRUE(load(server.url("/other")));
  ASSERT_TRUE(load(server.url("/")));
  tests::spin_for(500ms);
  const auto before = resident_bytes();

  // The line the shell writes for each call it refuses (the toolkit may write warnings of its own).
  const auto refusals = [](const std::string& written) {
    std::size_t count = 0;
    for (auto at = written.find(refusal_line); at != std::string::npos; at = written.find(refusal_line, at + 1)) ++count;
    return count;
  };
  std::string written;
  {
    const StderrToFile captured;
    (void)tests::evaluate(view_, R"(
    const text = 'x'.repeat(10 * 1024 * 1024);
    const settled = [];
    for (let n = 0; n < 40; ++n) {
      const [type, body] = n % 2 ? ['application/json', '"' + text + '"'] : ['application/octet-stream', text];
      fetch('ipc://localhost/plugin%3Aevent%7Cemit', {method: 'POST', body, headers: {'Content-Type': type,
          'Velto-Invoke-Key': 'not-this-runs-key', 'Velto-Callback': '1', 'Velto-Error': '2'}})
        .then((r) => settled.push(r.status), (e) => settled.push(String(e)));
      await new Promise((resolve) => setTimeout(resolve, 10));
    }
    window.settled = settled;
  )");
    // On a busy machine the last calls reach the shell late.
    (void)tests::spin_until([&] { return refusals(captured.text()) >= 40; });
    tests::spin_for(200ms);  // time for an answer that should not come
    written = captured.text();
  }
  EXPECT_EQ(evaluate("return window.settled;"), json::array()) << "no call was answered";
  EXPECT_EQ(refusals(written), 40u) << written;
  const auto flooded = resident_bytes();
  constexpr std::int64_t mib = 1024 * 1024;
  EXPECT_GT(flooded - before, 100 * mib) << "the flood did reach the shell";
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "AddressSanitizer keeps freed memory in its quarantine, so the process's size tells nothing";
#endif

  // WebKit lets the old page's calls go while the new document replaces it.
  ASSERT_TRUE(load(server.url("/other")));
  auto after = resident_bytes();
  (void)tests::spin_until([&] {
    after = resident_bytes();
    return after - before < 16 * mib;
  });
  EXPECT_LT(after - before, 16 * mib) << "before " << before / mib << " MiB, flooded " << flooded / mib
                                      << " MiB, after the navigation " << after / mib << " MiB";
}

}  // namespace
}  // namespace quillora::bridge::testing

