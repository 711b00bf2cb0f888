// The link-click script in the shell's real web view: which clicks it takes from the web view and
// hands to "plugin:opener|open_url", and which it leaves alone. The opener's own command group
// serves the calls, with fake launchers first on PATH.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <mutex>

#include "context/application_context.h"
#include "plugins/opener/opener.h"
#include "shell/application.h"
#include "shell/groups/builtin_groups.h"
#include "tests/plugins/opener/fake_launchers.h"
#include "tests/support/http_server.h"
#include "tests/support/shell_window.h"
#include "tests/support/web_view_fixture.h"

namespace {

using namespace quillora;
using namespace std::chrono_literals;
using nlohmann::json;

// What reached the opener's command: the address, and the answer it gave.
struct OpenCall {
  std::string url;
  json answer;
  friend bool operator<(const OpenCall& a, const OpenCall& b) { return a.url < b.url; }
  friend bool operator==(const OpenCall&, const OpenCall&) = default;
};

void PrintTo(const OpenCall& call, std::ostream* out) { *out << call.url << " -> " << call.answer.dump(); }

class CallLog {
 public:
  void add(OpenCall call) {
    std::lock_guard lock(mutex_);
    calls_.push_back(std::move(call));
  }
  std::vector<OpenCall> calls() const {
    std::lock_guard lock(mutex_);
    auto sorted = calls_;
    std::sort(sorted.begin(), sorted.end());
    return sorted;
  }

 private:
  mutable std::mutex mutex_;
  std::vector<OpenCall> calls_;
};

// The opener's group, noting each call's address and answer on the way.
class NotingGroup final : public bridge::CommandGroup {
 public:
  NotingGroup(bridge::CommandGroup& group, CallLog& log) : group_(group), log_(log) {}
  [[nodiscard]] std::string_view name() const override { return group_.name(); }
  [[nodiscard]] bool handle(bridge::CommandInvocation& call) override {
    const auto* body = std::get_if<bridge::JsonBody>(&call.body);
    const auto value = body ? body->member("url") : std::nullopt;
    std::string url = value ? value->dump() : "(none)";
    if (value && value->is_string()) url = value->get<std::string>();
    call.responder = bridge::Responder([&log = log_, url, answer = std::move(call.responder)](bridge::CommandReply reply) mutable {
      const auto* error = std::get_if<bridge::CommandReply::Error>(&reply.value());
      log.add({url, error ? error->value : json::parse(std::get<bridge::CommandReply::Json>(reply.value()).text)});
      std::move(answer).respond(std::move(reply));
    });
    return group_.handle(call);
  }

 private:
  bridge::CommandGroup& group_;
  CallLog& log_;
};

// The plug-in "opener" as built by the program, its command group noted.
class NotedOpener final : public shell::Plugin {
 public:
  NotedOpener(std::unique_ptr<shell::Plugin> opener, CallLog& log)
      : Plugin("opener"), opener_(std::move(opener)), group_(*opener_->command_group(), log) {}
  [[nodiscard]] bridge::CommandGroup* command_group() override { return &group_; }
  [[nodiscard]] std::optional<std::string> page_script() const override { return opener_->page_script(); }

 private:
  std::unique_ptr<shell::Plugin> opener_;
  NotingGroup group_;
};

class LinkClick : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    // Before any thread of the toolkit reads the environment.
    tests::keep_website_data_below_the_test();
    launchers_ = new tests::FakeLaunchers;
    launchers_->add("xdg-open");
    const char* path = std::getenv("PATH");
    setenv("PATH", (launchers_->directory() + ":" + (path ? path : "/usr/bin:/bin")).c_str(), 1);
  }
  static void TearDownTestSuite() { delete launchers_; }

  void SetUp() override {
    server_.serve("/", "<!doctype html><title>links</title><body></body>");
    ASSERT_TRUE(server_.start());
    // As the shell lists them: the registered plug-in first, then the built-in groups.
    const auto failed = shell_.open(server_.url("/"), [&](shell::Application& app) {
      auto opener = plugins::opener::build_opener(plugins::opener::LinkInterception::on);
      ASSERT_TRUE(opener->initialize(app, nullptr));
      ASSERT_TRUE(app.add_plugin(std::make_unique<NotedOpener>(std::move(opener), log_)));
      for (auto& group : shell::builtin_groups(app)) ASSERT_TRUE(app.add_plugin(std::move(group)));
    });
    ASSERT_EQ(failed, "");
  }

  WebKitWebView* view() const { return shell_.view(); }

  static inline tests::FakeLaunchers* launchers_ = nullptr;
  tests::HttpServer server_;
  CallLog log_;
  tests::ShellWindow shell_;
};

struct Click {
  std::string name;
  // The markup of the case; the click goes to its element with the id "c", with these options of
  // its mouse event beyond bubbling, cancelable and composed.
  std::string markup;
  json options = json::object();
  bool prevented = false;
  // The answer of "open_url" (null when opened, the refusal text otherwise), or nothing when the
  // click did not call it.
  std::optional<json> answer = std::nullopt;
  bool base = false;    // <base target="_blank"> is in the document during the click
  bool shadow = false;  // the markup is inside an open shadow root
};

// The page clicks each case in turn; a listener of its own, after the script's, notes whether the
// default action was prevented and then prevents it, so the page stays.
constexpr const char* clicks_script = R"(
  const result = {prevented: {}, errors: []};
  let current = '';
  window.addEventListener('click', (event) => {
    result.prevented[current] = event.defaultPrevented;
    event.preventDefault();
  });
  window.addEventListener('error', () => result.errors.push(current));
  const blob = URL.createObjectURL(new Blob(['x']));
  for (const c of CASES) {
    current = c.name;
    const container = document.createElement('div');
    document.body.append(container);
    const root = c.shadow ? container.attachShadow({mode: 'open'}) : container;
    root.innerHTML = c.markup.replace('BLOB', blob);
    const base = document.createElement('base');
    base.target = '_blank';
    if (c.base) document.head.append(base);
    const init = Object.assign({bubbles: true, cancelable: true, composed: true}, c.options);
    root.querySelector('#c').dispatchEvent(new MouseEvent('click', init));
    base.remove();
    container.remove();
  }
  return result;
)";

const std::string site = "https://quillora.example/";
const std::string refusal = "Not allowed to open url ";

std::string link(const std::string& href, const std::string& attributes = R"(target="_blank")") {
  return fmt::format(R"(<a id="c" href="{}" {}>link</a>)", href, attributes);
}

TEST_F(LinkClick, TakesQualifyingClicksFromTheWebViewAndLeavesTheRest) {
  const std::vector<Click> clicks = {
      {"main_button", link(site + "main"), {{"button", 0}}, true, nullptr},
      {"meta", link(site + "meta"), {{"metaKey", true}}},
      {"alt", link(site + "alt"), {{"altKey", true}}},
      {"middle_button", link(site + "middle"), {{"button", 1}}},
      {"secondary_button", link(site + "secondary"), {{"button", 2}}},
      {"control_without_target", link(site + "control", ""), {{"ctrlKey", true}}, true, nullptr},
      {"shift_without_target", link(site + "shift", ""), {{"shiftKey", true}}, true, nullptr},
      {"no_target", link(site + "plain", "")},
      {"self_target", link(site + "self", R"(target="_self")")},
      {"base_blank", link(site + "base", ""), json::object(), true, nullptr, true},
      {"empty_target_hides_base", link(site + "empty-target", R"(target="")"), json::object(), false, std::nullopt, true},
      {"shadow_root", fmt::format(R"(<a href="{}shadow" target="_blank"><span id="c">in</span></a>)", site),
       json::object(), true, nullptr, false, true},
      {"mailto", link("mailto:someone@quillora.example"), json::object(), true, refusal + "mailto:someone@quillora.example"},
      {"tel", link("tel:+15550100"), json::object(), true, refusal + "tel:+15550100"},
      {"other_site", link("https://elsewhere.example/x"), json::object(), true, refusal + "https://elsewhere.example/x"},
      {"data", link("data:text/plain,hello")},
      {"blob", link("BLOB")},
      {"throwing_href", link("http://[")},
      {"no_href", R"(<a id="c" target="_blank">none</a>)"},
      {"prevented_by_the_page", link(site + "page", R"x(target="_blank" onclick="event.preventDefault()")x"),
       json::object(), true},
  };

  json cases = json::array();
  json expected_prevented = json::object();
  std::vector<OpenCall> expected_calls;
  for (const auto& c : clicks) {
    cases.push_back({{"name", c.name}, {"markup", c.markup}, {"options", c.options}, {"base", c.base}, {"shadow", c.shadow}});
    expected_prevented[c.name] = c.prevented;
    if (!c.answer) continue;
    // The address of the case's link, which the page's URL parser writes back unchanged.
    const auto start = c.markup.find("href=\"") + 6;
    expected_calls.push_back({c.markup.substr(start, c.markup.find('"', start) - start), *c.answer});
  }
  std::sort(expected_calls.begin(), expected_calls.end());
  std::string script = clicks_script;
  script.replace(script.find("CASES"), 5, cases.dump());

  const auto result = tests::evaluate(view(), script);
  EXPECT_EQ(result["prevented"], expected_prevented) << result.dump();
  // Only the href that does not parse ends the script's listener with an exception.
  EXPECT_EQ(result["errors"], json::array({"throwing_href"})) << result.dump();

  ASSERT_TRUE(tests::spin_until([&] { return log_.calls().size() >= expected_calls.size(); }, 20s));
  tests::spin_for(300ms);  // time for a call that should not come
  EXPECT_EQ(log_.calls(), expected_calls);

  // The opened ones reached the first launcher, each as its one argument.
  std::vector<std::string> opened;
  for (const auto& call : expected_calls)
    if (call.answer.is_null()) opened.push_back(call.url);
  std::vector<std::string> launched;
  for (const auto& record : launchers_->wait_for("xdg-open", opened.size())) {
    ASSERT_EQ(record.arguments.size(), 1u);
    launched.push_back(record.arguments[0]);
  }
  std::sort(launched.begin(), launched.end());
  EXPECT_EQ(launched, opened);
}

}  // namespace
