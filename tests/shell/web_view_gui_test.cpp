// Windows and web views of the shell in a real WebKitGTK web view under the test's X server.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <thread>

#include "bridge/channels.h"
#include "context/application_context.h"
#include "shell/application.h"
#include "shell/groups/builtin_groups.h"
#include "shell/main_loop.h"
#include "shell/web_view.h"
#include "shell/window.h"
#include "tests/support/http_server.h"
#include "tests/support/web_view_fixture.h"

namespace {

using namespace quillora;
using namespace std::chrono_literals;

// Every test works on one real main window and compares what the page's JavaScript, the GTK
// widgets and the application's own tables report. SetUp serves a front end on loopback, builds an
// application around it and returns once the first configured window has loaded, so a test body
// can evaluate scripts straight away. The tests run on the thread bound as the main loop's, so
// effects that arrive through that loop are awaited by spinning it, not by sleeping.
// WindowEventsTest adds the built-in command groups and a log in the page of the events it hears.
class ShellWindowTest : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    // Website data goes below the application's local data directory, here a directory of the test.
    data_home_ = new std::filesystem::path(std::filesystem::temp_directory_path() /
                                           ("quillora-shell-gui-" + std::to_string(getpid())));
    // GLib looks the XDG directories up once and caches them, so they are set before SetUp first
    // touches GTK.
    setenv("XDG_DATA_HOME", data_home_->c_str(), 1);
    setenv("XDG_CACHE_HOME", (*data_home_ / "cache").c_str(), 1);
    // A value inherited from the caller's environment would upset the test that expects no
    // automation.
    unsetenv("VELTO_WEBVIEW_AUTOMATION");
  }
  // WindowEventsTest inherits both suite hooks, so they run once more for it. The path depends
  // only on the process id, so both suites use the same directory, emptied in between.
  static void TearDownTestSuite() {
    std::error_code ignored;
    std::filesystem::remove_all(*data_home_, ignored);
  }

  void SetUp() override {
    tests::ensure_gtk();
    // Binding comes before any window exists: later tests post work from other threads and expect
    // it to run on this one.
    shell::MainLoop::get().bind_to_current_thread();
    // The loop is reached through a static accessor and outlives a single test, and an earlier
    // test may have closed its last window or run the clean-up.
    shell::MainLoop::get().reopen();
    server_.serve("/", "<title>front end</title>");
    server_.serve("/cookie", "<title>cookie</title><script>document.cookie = 'kept=yes; max-age=3600'</script>");
    // Both the link and the base element ask for a new window, so a click on the link cannot pass
    // as a plain navigation.
    server_.serve("/opener",
                  "<title>opener</title><a id=link href='/' target='_blank'>new</a>"
                  "<base target='_blank'>");
    ASSERT_TRUE(server_.start());
    other_.serve("/", "<title>elsewhere</title>");
    ASSERT_TRUE(other_.start());

    auto context = context::build_application_context(context::AssetTable{});
    ASSERT_TRUE(context) << context.error().message;
    // The address is known only once the server has started, and it has to be in place before the
    // context is moved into the application.
    context->config.build.front_end_url = *url::parse(server_.url("/"));
    app_.emplace(std::make_unique<context::ApplicationContext>(std::move(*context)), "test-invoke-key-000000",
                 shell::StartEnvironment{});
    auto window = shell::create_window(*app_, app_->config().app.windows.front());
    ASSERT_TRUE(window) << window.error().message;
    window_ = *window;
    // create_window returns before the page has loaded; without this wait a test could evaluate
    // its script in a page that is about to be replaced.
    ASSERT_TRUE(tests::spin_until([&] { return !webkit_web_view_is_loading(view()); }, 20s));
  }

  void TearDown() override {
    // TearDown also runs when an assertion stopped SetUp early, and then there is no window. The
    // window goes before the application it was created with.
    if (window_) window_->destroy();
    window_.reset();
    app_.reset();
  }

  // Usable only while the window is open, since closing it leaves the widget null. A test that
  // closes the window must not call this afterwards, nor heard(), which goes through it.
  WebKitWebView* view() const { return window_->web_view()->widget(); }

  static inline std::filesystem::path* data_home_ = nullptr;
  tests::HttpServer server_, other_;
  std::optional<shell::Application> app_;
  std::shared_ptr<shell::Window> window_;
};

TEST_F(ShellWindowTest, TheMainWindowLoadsTheFrontEndWithThePageBridge) {
  EXPECT_EQ(gtk_window_get_title(window_->widget()), std::string("Quillora"));
  EXPECT_EQ(tests::evaluate(view(), "return document.title"), "front end");
  EXPECT_EQ(window_->web_view()->current_url(), server_.url("/"));
  EXPECT_EQ(tests::evaluate(view(), "return typeof window.__VELTO_INTERNALS__.invoke"), "function");
  EXPECT_EQ(app_->find_web_view("main"), window_->web_view());
  EXPECT_EQ(app_->web_views(), std::vector<bridge::WebViewRef>{window_->web_view()});
}

TEST_F(ShellWindowTest, DeveloperExtrasAreOffAndNoAutomationWithoutTheVariable) {
  EXPECT_FALSE(webkit_settings_get_enable_developer_extras(webkit_web_view_get_settings(view())));
  EXPECT_TRUE(webkit_settings_get_enable_javascript(webkit_web_view_get_settings(view())));
  EXPECT_FALSE(webkit_web_view_is_controlled_by_automation(view()));
  EXPECT_FALSE(webkit_web_context_is_automation_allowed(webkit_web_view_get_context(view())));
}

TEST_F(ShellWindowTest, WebsiteDataIsKeptInTheLocalDataDirectory) {
  ASSERT_TRUE(tests::load(view(), server_.url("/cookie")));
  // The cookie has a max-age, which makes it persistent; a session cookie need not reach the disk.
  // WebKit writes the file some time after the page has loaded, hence the wait.
  const auto cookies = *data_home_ / "com.quillora.app" / "cookies";
  EXPECT_TRUE(tests::spin_until([&] { return std::filesystem::exists(cookies); }, 10s)) << cookies;
  EXPECT_EQ(tests::evaluate(view(), "return document.cookie"), "kept=yes");
}

TEST_F(ShellWindowTest, APageOpensNoWindow) {
  ASSERT_TRUE(tests::load(view(), server_.url("/opener")));
  // Taken as a baseline because GTK may hold toplevels other than the application's window.
  const auto toplevels = g_list_length(gtk_window_list_toplevels());
  EXPECT_EQ(tests::evaluate(view(), "return window.open('/') === null"), true);
  EXPECT_EQ(tests::evaluate(view(), "document.getElementById('link').click(); return true"), true);
  // A window that is not opened gives nothing to wait for, so the loop runs for a fixed time in
  // which a wrongly opened one would appear.
  tests::spin_for(500ms);
  // The GTK count would also reveal a window that the application's own table does not know of.
  EXPECT_EQ(g_list_length(gtk_window_list_toplevels()), toplevels);
  EXPECT_EQ(app_->windows().size(), 1u);
  EXPECT_EQ(window_->web_view()->current_url(), server_.url("/opener"));
}

TEST_F(ShellWindowTest, EveryNavigationIsAllowed) {
  EXPECT_EQ(tests::evaluate(view(), fmt::format("location.href = '{}'; return true", other_.url("/"))), true);
  EXPECT_TRUE(tests::spin_until([&] { return window_->web_view()->current_url() == other_.url("/"); }, 10s));
  // The address can change before the new document is parsed, so the title is read only after
  // loading has ended.
  ASSERT_TRUE(tests::spin_until([&] { return !webkit_web_view_is_loading(view()); }, 10s));
  EXPECT_EQ(tests::evaluate(view(), "return document.title"), "elsewhere");
}

TEST_F(ShellWindowTest, ScriptsFromOtherThreadsRunOnTheMainThread) {
  // The join blocks the main thread, so evaluate_script has to return without waiting for the
  // script to run; waiting would deadlock. Its success means only that the script was accepted.
  std::thread([port = window_->web_view()] {
    ASSERT_TRUE(port->evaluate_script("document.title = 'from a worker'"));
  }).join();
  EXPECT_TRUE(tests::spin_until([&] { return tests::evaluate(view(), "return document.title") == "from a worker"; }));
}

// Messages sent from a worker while the main thread is busy all reach the page, each its own call
// of the page's callback, in order; interleaved scripts keep their place, and a callback that
// throws does not cost the messages after it.
TEST_F(ShellWindowTest, ARunOfChannelMessagesSentAtOnceArrivesWholeAndInOrder) {
  // The callback records a message before it throws, so the throwing message still has its entry.
  // Byte bodies arrive as an ArrayBuffer and are joined with dots; the end notice has an index but
  // no body.
  ASSERT_EQ(tests::evaluate(view(), R"(
    window.seen = [];
    window.channel = window.__VELTO_INTERNALS__.transformCallback((m) => {
      if (m.end) { seen.push('end ' + m.index); return; }
      const value = m.message instanceof ArrayBuffer ? 'bytes ' + new Uint8Array(m.message).join('.') : m.message;
      seen.push(m.index + ' ' + value);
      if (value === 'throw') throw new Error('a throwing callback');
    });
    return window.channel;)").is_number(), true);
  const auto channel_id = tests::evaluate(view(), "return window.channel").get<std::uint32_t>();
  bridge::ChannelStore store;
  constexpr int messages = 500;
  std::thread([&, port = window_->web_view()] {
    // The channel's scope ends with this lambda, after the last message. The page then hears an
    // end notice with index 500, one past the last message index.
    bridge::DataChannel channel(channel_id, port, store);
    for (int i = 0; i < messages; ++i) {
      // Message 1 is binary and includes a zero byte and the largest byte value, message 2 is the
      // string that makes the callback throw, and the others are their own index as a number.
      auto body = i == 1   ? bridge::ChannelBody::bytes({0, 7, 255})
                  : i == 2 ? bridge::ChannelBody::json(R"("throw")")
                           : bridge::ChannelBody::json(std::to_string(i));
      ASSERT_TRUE(bridge::send_channel_message(channel, std::move(body)));
      // The script is sent between messages 3 and 4, so its entry must be the fifth in the page's
      // list.
      if (i == 3) {
        ASSERT_TRUE(port->evaluate_script("seen.push('script')"));
      }
    }
  }).join();
  // 500 messages, one script entry and one end notice make 502 entries.
  ASSERT_TRUE(tests::spin_until([&] { return tests::evaluate(view(), "return seen.length") == messages + 2; }));
  std::vector<std::string> expected = {"0 0", "1 bytes 0.7.255", "2 throw", "3 3", "script"};
  for (int i = 4; i < messages; ++i) expected.push_back(std::to_string(i) + " " + std::to_string(i));
  expected.push_back("end " + std::to_string(messages));
  EXPECT_EQ(tests::evaluate(view(), "return seen").get<std::vector<std::string>>(), expected);
}

TEST_F(ShellWindowTest, WindowRequestsFromOtherThreadsShowAndFocusTheWindow) {
  GtkWidget* widget = GTK_WIDGET(window_->widget());
  gtk_widget_hide(widget);
  std::thread([&] {
    // A focus request carried out while the window is hidden does nothing; showing then works.
    for (const auto request : {shell::WindowRequest::set_focus, shell::WindowRequest::unminimize,
                               shell::WindowRequest::show})
      ASSERT_TRUE(shell::post_window_request(*app_, "main", request));
    // Posting succeeds although no window has this label, so a good result here does not prove
    // that a window was found.
    ASSERT_TRUE(shell::post_window_request(*app_, "elsewhere", shell::WindowRequest::show));  // no such window
  }).join();
  EXPECT_FALSE(gtk_widget_get_visible(widget));  // nothing runs before the loop does
  EXPECT_TRUE(tests::spin_until([&] { return gtk_widget_get_visible(widget) == TRUE; }));
  EXPECT_TRUE(shell::post_window_request(*app_, "main", shell::WindowRequest::set_focus));  // at once, here
}

// Resources that note when they are let go.
struct Noted final : shell::Resource {
  Noted(std::vector<std::string>& log, std::string name) : log(log), name(std::move(name)) {}
  // The table holds the only reference to each Noted, so this runs at the moment the table lets go
  // of it.
  ~Noted() override { log.push_back(name); }
  // The log has to outlive the resource. The clean-up releases all three while the test's vector
  // is still in scope, before TearDown destroys the window.
  std::vector<std::string>& log;
  std::string name;
};

TEST_F(ShellWindowTest, TheCleanUpEmptiesTheTablesOfTheApplicationThenWindowsThenWebViews) {
  std::vector<std::string> dropped;
  // Added in the reverse of the expected order, so the order of insertion cannot explain the
  // result.
  window_->web_view()->resources().add(std::make_shared<Noted>(dropped, "web view"));
  window_->resources().add(std::make_shared<Noted>(dropped, "window"));
  app_->resources().add(std::make_shared<Noted>(dropped, "application"));
  app_->clean_up_before_exit();
  EXPECT_EQ(dropped, (std::vector<std::string>{"application", "window", "web view"}));
  EXPECT_EQ(app_->resources().size() + window_->resources().size() + window_->web_view()->resources().size(), 0u);
}

TEST_F(ShellWindowTest, ClosingTheLastWindowForgetsItAndItsWebView) {
  // This reference keeps the web view object alive after the window has closed, so that its null
  // widget and its error can still be checked.
  auto port = window_->web_view();
  gtk_window_close(window_->widget());  // as the window manager's close button does
  EXPECT_TRUE(tests::spin_until([&] { return app_->windows().empty(); }, 10s));
  EXPECT_EQ(app_->find_web_view("main"), nullptr);
  EXPECT_EQ(port->widget(), nullptr);
  EXPECT_EQ(window_->widget(), nullptr);
  EXPECT_EQ(port->evaluate_script("1").error().message, "the web view main is gone");
  EXPECT_EQ(app_->run_event_loop(), 0);     // the loop ends at once with no window left
}

// Pages listen through the built-in event group, as in the running program.
class WindowEventsTest : public ShellWindowTest {
 protected:
  void SetUp() override {
    ShellWindowTest::SetUp();
    for (auto& group : shell::builtin_groups(*app_)) ASSERT_TRUE(app_->add_plugin(std::move(group)));
    // Each entry in heard is a pair of event name and payload. The page's listen function returns
    // the promise of the command, which resolves to the listener's id.
    ASSERT_EQ(tests::evaluate(view(), R"(
      const i = window.__VELTO_INTERNALS__;
      window.heard = [];
      window.listen = (event, target) => i.invoke('plugin:event|listen',
          {event, target, handler: i.transformCallback((e) => window.heard.push([e.event, e.payload]))});
      return true;
    )"), true);
  }
  nlohmann::json heard() { return tests::evaluate(view(), "return window.heard"); }
  // The target is pasted in as JavaScript source, so callers pass an object literal, while the
  // event name is put between quotes here.
  nlohmann::json listen(const std::string& event, const std::string& target) {
    return tests::evaluate(view(), "return await window.listen('" + event + "', " + target + ")");
  }
};

TEST_F(WindowEventsTest, APageListeningForItsWindowsCloseRequestKeepsTheWindowOpen) {
  // Listeners of every window or every label hear of the request but do not keep the window.
  ASSERT_TRUE(listen("velto://close-requested", "{kind: 'Any'}").is_number());
  ASSERT_TRUE(listen("velto://close-requested", "{kind: 'AnyLabel', label: 'main'}").is_number());
  const auto keeping = listen("velto://close-requested", "{kind: 'Window', label: 'main'}");
  ASSERT_TRUE(keeping.is_number());

  gtk_window_close(window_->widget());  // as the window manager's close button does
  ASSERT_TRUE(tests::spin_until([&] { return heard().size() == 2; }, 10s)) << heard();
  EXPECT_EQ(heard(), nlohmann::json::parse(R"([["velto://close-requested", null], ["velto://close-requested", null]])"))
      << "the window rule: Any and Window listeners, not AnyLabel";
  // Gives a destruction that is merely delayed the time to happen before the window is checked.
  tests::spin_for(200ms);
  EXPECT_NE(window_->widget(), nullptr);
  EXPECT_EQ(app_->windows().size(), 1u);

  // Without its page handler the listener still keeps the window; once unlistened it no longer does.
  (void)tests::evaluate(view(), "window.__VELTO_EVENT_PLUGIN_INTERNALS__.unregisterListener('velto://close-requested', " +
                                    keeping.dump() + "); return true");
  gtk_window_close(window_->widget());
  ASSERT_TRUE(tests::spin_until([&] { return heard().size() == 4; }, 10s)) << heard();
  tests::spin_for(200ms);
  EXPECT_EQ(app_->windows().size(), 1u);
  // Unlike the page-side call above, this command removes the listener in the application, so the
  // next close goes through.
  ASSERT_EQ(tests::evaluate(view(), "return await window.__VELTO_INTERNALS__.invoke('plugin:event|unlisten', "
                                    "{event: 'velto://close-requested', eventId: " + keeping.dump() + "})"),
            nullptr);
  gtk_window_close(window_->widget());
  EXPECT_TRUE(tests::spin_until([&] { return app_->windows().empty(); }, 10s));
  EXPECT_EQ(window_->widget(), nullptr);
}

TEST_F(WindowEventsTest, OpenPagesHearOfNewWindowsAndOfDestroyedOnes) {
  ASSERT_TRUE(listen("velto://window-created", "{kind: 'Any'}").is_number());
  ASSERT_TRUE(listen("velto://webview-created", "{kind: 'Any'}").is_number());
  ASSERT_TRUE(listen("velto://destroyed", "{kind: 'Window', label: 'second'}").is_number());
  // Only the listener for the second window matches its destruction, so the log grows from two
  // entries to three, not four.
  ASSERT_TRUE(listen("velto://destroyed", "{kind: 'Window', label: 'main'}").is_number());

  auto settings = app_->config().app.windows.front();
  // Windows and web views are looked up by label, so the copied settings need one of their own.
  settings.label = "second";
  settings.visible = false;
  auto second = shell::create_window(*app_, settings);
  ASSERT_TRUE(second) << second.error().message;
  // The main window existed before these listeners did, so both entries come from the second
  // window.
  ASSERT_TRUE(tests::spin_until([&] { return heard().size() == 2; }, 10s)) << heard();
  EXPECT_EQ(heard(), nlohmann::json::parse(R"([["velto://window-created", {"label": "second"}],
                                               ["velto://webview-created", {"label": "second"}]])"));

  (*second)->destroy();
  ASSERT_TRUE(tests::spin_until([&] { return heard().size() == 3; }, 10s)) << heard();
  EXPECT_EQ(heard()[2], nlohmann::json::parse(R"(["velto://destroyed", null])"));
  EXPECT_EQ(app_->find_web_view("second"), nullptr);
  EXPECT_EQ(app_->windows().size(), 1u);
}

}  // namespace
