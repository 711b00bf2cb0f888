// One instance per session: a first instance of the program and the launches after it, each test
// on a session bus of its own. The first instance runs the test build with its front end on a
// loopback server; its page reports what it reads and hears to that server. Later launches run
// the real program.
#include <gtest/gtest.h>

#include <gio/gio.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "tests/src/launched.h"
#include "tests/src/x_server.h"
#include "tests/support/child_process.h"
#include "tests/support/http_server.h"
#include "tests/support/window_manager.h"

namespace {

using namespace std::chrono_literals;
using nlohmann::json;

constexpr const char* bus_name = "com.quillora.app.SingleInstance";
constexpr const char* object_path = "/com/quillora/app/SingleInstance";

tests::EnvironmentChanges with(tests::EnvironmentChanges env, const tests::EnvironmentChanges& more) {
  for (const auto& [name, value] : more) env[name] = value;
  return env;
}

// The front end of the first instance: it reports the current deep link once loaded, and each
// "deep-link://new-url" it hears, numbered in the order heard.
constexpr const char* reporting_page = R"(<!doctype html><title>front end</title><script>
(async () => {
  const i = window.__VELTO_INTERNALS__;
  const report = (what) => fetch('/report', {method: 'POST', body: JSON.stringify(what)});
  let heard = 0;
  await i.invoke('plugin:event|listen', {event: 'deep-link://new-url', target: {kind: 'Any'},
      handler: i.transformCallback((e) => report({heard: heard++, payload: e.payload}))});
  report({loaded: await i.invoke('plugin:deep-link|get_current')});
})();
</script>)";

// What the page reported, in the order received.
class Reports {
 public:
  void add(json report) {
    std::lock_guard lock(mutex_);
    reports_.push_back(std::move(report));
    changed_.notify_all();
  }
  // Waits until `done` holds for the reports, at most `timeout`; gives the reports then.
  std::vector<json> wait(const std::function<bool(const std::vector<json>&)>& done,
                         std::chrono::milliseconds timeout = 30s) {
    std::unique_lock lock(mutex_);
    changed_.wait_for(lock, timeout, [&] { return done(reports_); });
    return reports_;
  }
  // The payloads of the events heard, in the order the page heard them.
  static std::vector<json> heard(const std::vector<json>& reports) {
    std::map<int, json> by_order;
    for (const auto& report : reports)
      if (report.contains("heard")) by_order[report["heard"].get<int>()] = report["payload"];
    std::vector<json> payloads;
    for (auto& [order, payload] : by_order) payloads.push_back(payload);
    return payloads;
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<json> reports_;
};

// The test build as the first instance, with its front end on a loopback server of the test.
class FirstInstance {
 public:
  // `pages` are served in turn for the front end's address, the last one from then on.
  explicit FirstInstance(std::vector<std::string> pages = {reporting_page}) : pages_(std::move(pages)) {
    server_.handle("/", [this](const httplib::Request&, httplib::Response& response) {
      std::lock_guard lock(pages_mutex_);
      response.set_content(pages_[std::min(served_++, pages_.size() - 1)], "text/html");
    });
    server_.server().Post("/report", [this](const httplib::Request& request, httplib::Response&) {
      reports.add(json::parse(request.body, nullptr, false));
    });
    started_ = server_.start();
  }

  // Starts the program with `arguments` after its path; gives false when the page did not load.
  bool start(const std::vector<std::string>& arguments = {}) {
    launch(arguments);
    return loaded();
  }
  // Starts the program and does not wait for its page.
  void launch(const std::vector<std::string>& arguments, const tests::EnvironmentChanges& env = {},
              const std::optional<std::string>& working_directory = std::nullopt) {
    std::vector<std::string> argv{QUILLORA_TEST_SHELL};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    app = std::make_unique<tests::Launched>(argv, with(environment(), env), working_directory);
  }
  // Whether the page reported that it loaded (and listens), waiting for it.
  bool loaded(std::chrono::milliseconds timeout = 60s) {
    if (!started_) return false;
    const auto seen = reports.wait([](const auto& all) { return has_loaded(all); }, timeout);
    return has_loaded(seen);
  }
  static bool has_loaded(const std::vector<json>& reports) {
    return std::ranges::any_of(reports, [](const json& r) { return r.contains("loaded"); });
  }

  [[nodiscard]] tests::EnvironmentChanges environment() const {
    return with(home.environment(),
                {{"QUILLORA_TEST_CONTEXT", json({{"frontEndUrl", server_.url("/")}}).dump()}});
  }

  tests::TemporaryHome home;
  Reports reports;
  std::unique_ptr<tests::Launched> app;

 private:
  tests::HttpServer server_;
  std::mutex pages_mutex_;  // guards served_
  std::vector<std::string> pages_;
  std::size_t served_ = 0;
  bool started_ = false;
};

// A later launch of the real program on the bus `bus_address`, with directories of its own (so
// that a window of its own would show as its website data directory).
struct SecondLaunch {
  tests::ChildOutput out;
  bool made_a_window = false;
};

SecondLaunch launch_again(const std::string& bus_address, const std::vector<std::string>& arguments,
                          const tests::EnvironmentChanges& env = {}) {
  tests::TemporaryHome own;
  std::vector<std::string> argv{QUILLORA_EXECUTABLE};
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  SecondLaunch launch;
  launch.out = tests::run_child(argv, with(with(own.environment(), {{"DBUS_SESSION_BUS_ADDRESS", bus_address}}), env), 60s);
  launch.made_a_window = std::filesystem::exists(own.path() + "/data/com.quillora.app");
  return launch;
}

void expect_handed_over(const SecondLaunch& launch) {
  EXPECT_FALSE(launch.out.timed_out);
  EXPECT_EQ(launch.out.status, 0) << launch.out.err;
  EXPECT_EQ(launch.out.err, "");
  EXPECT_FALSE(launch.made_a_window);
}

TEST(SingleInstance, ASecondLaunchHandsItsLinkOverAndEndsWithZeroWithoutAWindow) {
  FirstInstance first;
  ASSERT_TRUE(first.start()) << first.app->err();
  EXPECT_EQ(first.reports.wait([](const auto& all) { return FirstInstance::has_loaded(all); })[0],
            json({{"loaded", nullptr}}));

  expect_handed_over(launch_again(first.home.bus_address(), {"quillora://open/item-7"}));
  const auto reports = first.reports.wait([](const auto& all) { return Reports::heard(all).size() == 1; });
  EXPECT_EQ(Reports::heard(reports), std::vector<json>{json::array({"quillora://open/item-7"})});
  EXPECT_EQ(first.app->wait(0ms), std::nullopt);  // the first instance runs on
}

TEST(SingleInstance, EveryLinkHandedOverReplacesTheLastAndLaunchesWithoutALinkChangeNothing) {
  FirstInstance first;
  ASSERT_TRUE(first.start()) << first.app->err();
  const std::vector<std::vector<std::string>> launches = {
      {"quillora://open/first"},
      {"quillora://open/item-7", "second-argument"},   // two arguments
      {"https://quillora.example/open/item-7"},         // a web address
      {"quillora://["},                                 // does not parse
      {},                                               // no argument
      {"QUILLORA://Open"},
      {"quillora:open"},
      {"quillora://open/\xff"},                         // not UTF-8: handed over with U+FFFD
  };
  for (const auto& arguments : launches) expect_handed_over(launch_again(first.home.bus_address(), arguments));
  // Each hand-over is answered after its link was announced, so the events come in launch order.
  const std::vector<json> expected = {json::array({"quillora://open/first"}), json::array({"quillora://Open"}),
                                      json::array({"quillora:open"}), json::array({"quillora://open/%EF%BF%BD"})};
  (void)first.reports.wait([&](const auto& all) { return Reports::heard(all).size() >= expected.size(); });
  std::this_thread::sleep_for(200ms);  // nothing more comes
  EXPECT_EQ(Reports::heard(first.reports.wait([](const auto&) { return true; })), expected);
  EXPECT_EQ(first.app->wait(0ms), std::nullopt);
}

TEST(SingleInstance, AFirstLaunchWithALinkAnswersItFromGetCurrentOnceItsPageHasLoaded) {
  FirstInstance first;
  ASSERT_TRUE(first.start({"QUILLORA://open/item-7"})) << first.app->err();
  const auto reports = first.reports.wait([](const auto& all) { return FirstInstance::has_loaded(all); });
  EXPECT_EQ(reports[0], json({{"loaded", {"quillora://open/item-7"}}}));
  // The start-up link was recognised before any page listened: no event reached the page.
  EXPECT_TRUE(Reports::heard(reports).empty());
}

TEST(SingleInstance, WithoutAReachableSessionBusEveryLaunchRunsAsAFirstInstance) {
  tests::XServer x;
  ASSERT_TRUE(x.ok()) << "e2e tests run under xvfb-run";
  tests::TemporaryHome home_a, home_b;
  // A socket path that nobody serves.
  const tests::EnvironmentChanges no_bus = {{"DBUS_SESSION_BUS_ADDRESS", "unix:path=" + home_a.path() + "/nobody"}};
  tests::Launched a({QUILLORA_EXECUTABLE, "quillora://open/a"}, with(home_a.environment(), no_bus));
  tests::Launched b({QUILLORA_EXECUTABLE, "quillora://open/b"}, with(home_b.environment(), no_bus));
  const auto window_a = x.wait_for_window(a.pid(), "Quillora", 60s);
  const auto window_b = x.wait_for_window(b.pid(), "Quillora", 60s);
  ASSERT_TRUE(window_a) << a.err();
  ASSERT_TRUE(window_b) << b.err();
  x.request_close(*window_a);
  x.request_close(*window_b);
  EXPECT_EQ(a.wait(30s), 0);
  EXPECT_EQ(b.wait(30s), 0);
  EXPECT_EQ(a.err(), "");
  EXPECT_EQ(b.err(), "");
}

// A connection of the test to a private bus.
struct BusConnection {
  explicit BusConnection(const std::string& address) {
    connection = g_dbus_connection_new_for_address_sync(
        address.c_str(),
        static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                          G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
        nullptr, nullptr, nullptr);
  }
  ~BusConnection() {
    if (connection) g_object_unref(connection);
  }
  // Calls a method of the bus itself; gives its reply or the error text.
  std::variant<GVariant*, std::string> call(const char* destination, const char* path, const char* interface,
                                            const char* method, GVariant* body) const {
    GError* error = nullptr;
    GVariant* reply = g_dbus_connection_call_sync(connection, destination, path, interface, method, body, nullptr,
                                                  G_DBUS_CALL_FLAGS_NONE, 30000, nullptr, &error);
    if (reply) return reply;
    std::string text = error->message;
    g_error_free(error);
    return text;
  }
  // The process that owns `name`, or nothing.
  std::optional<pid_t> owner(const char* name) const {
    auto reply = call("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                      "GetConnectionUnixProcessID", g_variant_new("(s)", name));
    if (!std::holds_alternative<GVariant*>(reply)) return std::nullopt;
    guint32 pid = 0;
    g_variant_get(std::get<GVariant*>(reply), "(u)", &pid);
    g_variant_unref(std::get<GVariant*>(reply));
    return static_cast<pid_t>(pid);
  }
  GDBusConnection* connection = nullptr;
};

TEST(SingleInstance, AHandOverWithAWrongBodyGetsAnErrorAndTheFirstInstanceRunsOn) {
  FirstInstance first;
  ASSERT_TRUE(first.start()) << first.app->err();
  BusConnection bus(first.home.bus_address());
  ASSERT_TRUE(bus.connection);
  EXPECT_EQ(bus.owner(bus_name), first.app->pid());

  for (GVariant* body : {g_variant_new("(i)", 7), g_variant_new("(ss)", "quillora://open/x", "/"),
                         static_cast<GVariant*>(nullptr)}) {
    const auto reply = bus.call(bus_name, object_path, "org.SingleInstance.DBus", "ExecuteCallback", body);
    ASSERT_TRUE(std::holds_alternative<std::string>(reply));
    EXPECT_NE(std::get<std::string>(reply).find("InvalidArgs"), std::string::npos) << std::get<std::string>(reply);
  }
  const auto unknown = bus.call(bus_name, object_path, "org.SingleInstance.DBus", "Other", nullptr);
  ASSERT_TRUE(std::holds_alternative<std::string>(unknown));

  // The object describes its interface with the interface's own data, one level into the node.
  const auto introspected = bus.call(bus_name, object_path, "org.freedesktop.DBus.Introspectable", "Introspect", nullptr);
  ASSERT_TRUE(std::holds_alternative<GVariant*>(introspected));
  const char* document = nullptr;
  g_variant_get(std::get<GVariant*>(introspected), "(&s)", &document);
  EXPECT_NE(std::string(document).find("<node>\n"
                                       "  <interface name=\"org.SingleInstance.DBus\">\n"
                                       "    <method name=\"ExecuteCallback\">\n"
                                       "      <arg name=\"argv\" type=\"as\" direction=\"in\"/>\n"
                                       "      <arg name=\"cwd\" type=\"s\" direction=\"in\"/>\n"
                                       "    </method>\n"
                                       "  </interface>\n"
                                       "</node>\n"),
            std::string::npos)
      << document;
  g_variant_unref(std::get<GVariant*>(introspected));

  // A proper hand-over still works, and the calls before it ran no handler.
  expect_handed_over(launch_again(first.home.bus_address(), {"quillora://open/after"}));
  (void)first.reports.wait([](const auto& all) { return Reports::heard(all).size() >= 1; });
  std::this_thread::sleep_for(200ms);
  EXPECT_EQ(Reports::heard(first.reports.wait([](const auto&) { return true; })),
            std::vector<json>{json::array({"quillora://open/after"})});
  EXPECT_EQ(first.app->wait(0ms), std::nullopt);
}

// The test itself as the first instance: it owns the name on a private bus and records each
// hand-over, answering it or refusing it with an error.
class RecordingInstance {
 public:
  enum class Answer { empty, error };

  RecordingInstance(const std::string& address, Answer answer) : bus_(address), answer_(answer) {
    static const char* xml =
        "<node><interface name='org.SingleInstance.DBus'><method name='ExecuteCallback'>"
        "<arg name='argv' type='as' direction='in'/><arg name='cwd' type='s' direction='in'/>"
        "</method></interface></node>";
    info_ = g_dbus_node_info_new_for_xml(xml, nullptr);
    static const GDBusInterfaceVTable vtable{&RecordingInstance::method_call_cb, nullptr, nullptr, {}};
    g_main_context_push_thread_default(context_);
    registration_ = g_dbus_connection_register_object(bus_.connection, object_path, info_->interfaces[0], &vtable,
                                                      this, nullptr, nullptr);
    g_main_context_pop_thread_default(context_);
    auto reply = bus_.call("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "RequestName",
                           g_variant_new("(su)", bus_name, 4u));
    if (std::holds_alternative<GVariant*>(reply)) {
      guint32 outcome = 0;
      g_variant_get(std::get<GVariant*>(reply), "(u)", &outcome);
      g_variant_unref(std::get<GVariant*>(reply));
      owns_ = outcome == 1;
    }
    thread_ = std::thread([this] {
      g_main_context_push_thread_default(context_);
      while (!stopping_) g_main_context_iteration(context_, TRUE);
      g_main_context_pop_thread_default(context_);
    });
  }
  ~RecordingInstance() {
    stopping_ = true;
    g_main_context_wakeup(context_);
    thread_.join();
    if (registration_) g_dbus_connection_unregister_object(bus_.connection, registration_);
    g_main_context_unref(context_);
    g_dbus_node_info_unref(info_);
  }

  [[nodiscard]] bool owns_the_name() const { return owns_ && registration_ != 0; }

  struct HandOver {
    std::vector<std::string> arguments;
    std::string working_directory;
  };
  [[nodiscard]] std::vector<HandOver> hand_overs() {
    std::lock_guard lock(mutex_);
    return hand_overs_;
  }

 private:
  static void method_call_cb(GDBusConnection*, const char*, const char*, const char*, const char*,
                             GVariant* parameters, GDBusMethodInvocation* invocation, void* data) {
    auto& self = *static_cast<RecordingInstance*>(data);
    HandOver hand_over;
    GVariantIter* iter = nullptr;
    const char* cwd = nullptr;
    g_variant_get(parameters, "(as&s)", &iter, &cwd);
    for (const char* argument = nullptr; g_variant_iter_loop(iter, "&s", &argument);)
      hand_over.arguments.emplace_back(argument);
    g_variant_iter_free(iter);
    hand_over.working_directory = cwd;
    {
      std::lock_guard lock(self.mutex_);
      self.hand_overs_.push_back(std::move(hand_over));
    }
    if (self.answer_ == Answer::error)
      g_dbus_method_invocation_return_dbus_error(invocation, "com.quillora.Test.Refused", "refused by the test");
    else
      g_dbus_method_invocation_return_value(invocation, nullptr);
  }

  BusConnection bus_;
  Answer answer_;
  GDBusNodeInfo* info_ = nullptr;
  GMainContext* context_ = g_main_context_new();
  std::atomic<bool> stopping_ = false;
  guint registration_ = 0;
  bool owns_ = false;
  std::thread thread_;
  std::mutex mutex_;  // guards hand_overs_
  std::vector<HandOver> hand_overs_;
};

TEST(SingleInstance, ASecondLaunchHandsOverEveryArgumentAsTextAndItsWorkingDirectory) {
  tests::TemporaryHome home;
  RecordingInstance first(home.bus_address(), RecordingInstance::Answer::empty);
  ASSERT_TRUE(first.owns_the_name());
  const std::string directory = home.path() + "/work dir";
  std::filesystem::create_directory(directory);

  tests::Launched second({QUILLORA_EXECUTABLE, "first argument", "quillora://open/\xff", "\xc3(\xe2\x82"},
                         home.environment(), directory);
  EXPECT_EQ(second.wait(60s), 0) << second.err();
  EXPECT_EQ(second.err(), "");
  const auto hand_overs = first.hand_overs();
  ASSERT_EQ(hand_overs.size(), 1u);
  // Each maximal invalid sequence becomes one U+FFFD.
  EXPECT_EQ(hand_overs[0].arguments, (std::vector<std::string>{QUILLORA_EXECUTABLE, "first argument",
                                                                "quillora://open/\uFFFD", "\uFFFD(\uFFFD"}));
  EXPECT_EQ(hand_overs[0].working_directory, directory);
}

TEST(SingleInstance, AWorkingDirectoryThatIsGoneIsHandedOverAsTheEmptyText) {
  tests::TemporaryHome home;
  RecordingInstance first(home.bus_address(), RecordingInstance::Answer::empty);
  ASSERT_TRUE(first.owns_the_name());
  // The shell removes its own working directory before it starts the program there.
  const auto out = tests::run_child({"/bin/sh", "-c", "mkdir gone && cd gone && rmdir ../gone && exec \"$0\"",
                                     QUILLORA_EXECUTABLE},
                                    with(home.environment(), {{"PWD", std::nullopt}}), 60s);
  const auto hand_overs = first.hand_overs();
  ASSERT_EQ(hand_overs.size(), 1u) << out.err;
  EXPECT_EQ(out.status, 0) << out.err;
  EXPECT_EQ(hand_overs[0].arguments, std::vector<std::string>{QUILLORA_EXECUTABLE});
  EXPECT_EQ(hand_overs[0].working_directory, "");
}

TEST(SingleInstance, AHandOverThatIsRefusedEndsTheSecondLaunchWithStatus101) {
  tests::TemporaryHome home;
  RecordingInstance first(home.bus_address(), RecordingInstance::Answer::error);
  ASSERT_TRUE(first.owns_the_name());
  const auto launch = launch_again(home.bus_address(), {"quillora://open/item-7"});
  EXPECT_EQ(launch.out.status, 101);
  EXPECT_FALSE(launch.made_a_window);
  EXPECT_NE(launch.out.err.find("\nerror while running velto application: PluginInitialization { plugin: "
                                "\"single-instance\", reason: \"failed to forward arguments to the running "
                                "instance: GDBus.Error:com.quillora.Test.Refused: refused by the test\" }\n"),
            std::string::npos)
      << launch.out.err;
  EXPECT_EQ(first.hand_overs().size(), 1u);
}

// The front end that asks for a relaunch as soon as it loads.
constexpr const char* restarting_page = R"(<!doctype html><title>front end</title><script>
window.__VELTO_INTERNALS__.invoke('plugin:process|restart');
</script>)";

// The text of a /proc file of `pid` split at its NUL bytes.
std::vector<std::string> proc_entries(pid_t pid, const char* file) {
  std::ifstream in(fmt::format("/proc/{}/{}", pid, file), std::ios::binary);
  std::vector<std::string> entries;
  for (std::string entry; std::getline(in, entry, '\0');) entries.push_back(entry);
  return entries;
}

// Processes whose parents end are handed to this test, so that it can wait for a relaunched one.
void adopt_orphans() { ASSERT_EQ(prctl(PR_SET_CHILD_SUBREAPER, 1), 0); }

TEST(Relaunch, StartsTheProgramAgainWithItsArgumentsEnvironmentAndWorkingDirectoryAndEndsWithZero) {
  adopt_orphans();
  tests::XServer x;
  ASSERT_TRUE(x.ok()) << "e2e tests run under xvfb-run";
  FirstInstance first({restarting_page, reporting_page});
  const std::string directory = first.home.path() + "/work dir";
  std::filesystem::create_directory(directory);
  first.launch({"plain argument"}, {{"QUILLORA_RELAUNCH_MARK", "kept"}}, directory);
  const pid_t old_pid = first.app->pid();

  // The old process ends with 0; the new one loads the front end again and owns the name.
  EXPECT_EQ(first.app->wait(60s), 0) << first.app->err();
  ASSERT_TRUE(first.loaded()) << first.app->err();
  BusConnection bus(first.home.bus_address());
  const auto owner = bus.owner(bus_name);
  ASSERT_TRUE(owner);
  const pid_t new_pid = *owner;
  ASSERT_NE(new_pid, old_pid);
  const struct Reap {
    pid_t pid;
    ~Reap() {
      kill(pid, SIGKILL);
      waitpid(pid, nullptr, 0);
    }
  } reap{new_pid};

  EXPECT_EQ(proc_entries(new_pid, "cmdline"),
            (std::vector<std::string>{std::filesystem::canonical(QUILLORA_TEST_SHELL).string(), "plain argument"}));
  const auto environment = proc_entries(new_pid, "environ");
  EXPECT_NE(std::ranges::find(environment, "QUILLORA_RELAUNCH_MARK=kept"), environment.end());
  EXPECT_EQ(std::filesystem::read_symlink(fmt::format("/proc/{}/cwd", new_pid)).string(), directory);

  const auto window = x.wait_for_window(new_pid, "Quillora", 60s);
  ASSERT_TRUE(window);
  x.request_close(*window);
  int status = -1;
  ASSERT_EQ(waitpid(new_pid, &status, 0), new_pid);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
}

TEST(Relaunch, WithAppImageSetStartsTheFileItNames) {
  adopt_orphans();
  FirstInstance first({restarting_page});
  // A stand-in for the AppImage, outside any AppImage mount: it records how it was started.
  const std::string fake = first.home.path() + "/Quillora.AppImage";
  const std::string record = fake + ".record";
  {
    std::ofstream script(fake);
    script << "#!/bin/sh\n{ printf '%s\\n' \"$0\" \"$@\"; pwd; } > \"$0.record.part\"\n"
              "mv \"$0.record.part\" \"$0.record\"\n";
  }
  std::filesystem::permissions(fake, std::filesystem::perms::owner_all);
  first.launch({"plain argument"}, {{"APPIMAGE", fake}}, first.home.path());

  EXPECT_EQ(first.app->wait(60s), 0) << first.app->err();
  const auto deadline = std::chrono::steady_clock::now() + 30s;
  while (!std::filesystem::exists(record) && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(20ms);
  std::ifstream in(record);
  std::stringstream text;
  text << in.rdbuf();
  EXPECT_EQ(text.str(), fake + "\nplain argument\n" + first.home.path() + "\n");
  while (waitpid(-1, nullptr, WNOHANG) > 0) {
  }
}

// Waits until `done` holds, at most `timeout`.
bool eventually(const std::function<bool()>& done, std::chrono::milliseconds timeout = 30s) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(20ms);
  }
  return true;
}

TEST(SingleInstance, ASecondLaunchBringsAMinimisedMainWindowBackAndShowsIt) {
  tests::WindowManager wm;  // a display of this test's own, managed by openbox
  if (!wm.ok()) GTEST_SKIP() << wm.error();
  tests::XServer x;
  ASSERT_TRUE(x.ok());
  FirstInstance first;
  ASSERT_TRUE(first.start()) << first.app->err();
  const auto window = x.wait_for_window(first.app->pid(), "Quillora", 60s);
  ASSERT_TRUE(window);
  ASSERT_TRUE(eventually([&] { return x.is_shown(*window); }));

  x.iconify(*window);
  ASSERT_TRUE(eventually([&] { return x.is_iconic(*window); }));
  expect_handed_over(launch_again(first.home.bus_address(), {}));
  EXPECT_TRUE(eventually([&] { return x.is_shown(*window); }));
  EXPECT_FALSE(x.is_iconic(*window));

  // Shown and not minimised, a later launch gives it the input focus as well.
  // Another window takes the focus first.
  const auto other = x.open_active_window();
  ASSERT_TRUE(eventually([&] { return x.has_focus(other) && !x.has_focus(*window); }));
  expect_handed_over(launch_again(first.home.bus_address(), {}));
  EXPECT_TRUE(eventually([&] { return x.has_focus(*window); }));
}

// The page may not declare the program as a scheme's handler, nor end it with a status of its own.
TEST(SingleInstance, ThePageCannotRegisterTheSchemeNorEndTheProgram) {
  FirstInstance first({R"(<!doctype html><title>front end</title><script>
(async () => {
  const i = window.__VELTO_INTERNALS__;
  const refusals = {};
  for (const [key, args] of [['plugin:deep-link|register', {protocol: 'quillora'}],
                             ['plugin:deep-link|unregister', {protocol: 'quillora'}],
                             ['plugin:deep-link|is_registered', {protocol: 'quillora'}],
                             ['plugin:process|exit', {code: 3}]])
    refusals[key] = await i.invoke(key, args).then((v) => ({answered: v}), (e) => e);
  fetch('/report', {method: 'POST', body: JSON.stringify({loaded: refusals})});
})();
</script>)"});
  ASSERT_TRUE(first.start()) << first.app->err();
  const auto reports = first.reports.wait([](const auto& all) { return FirstInstance::has_loaded(all); });
  json expected = json::object();
  for (const char* key : {"plugin:deep-link|register", "plugin:deep-link|unregister", "plugin:deep-link|is_registered",
                          "plugin:process|exit"})
    expected[key] = fmt::format("Command {} not allowed by ACL", key);
  EXPECT_EQ(reports[0]["loaded"], expected);
  EXPECT_EQ(first.app->wait(500ms), std::nullopt);
}

}  // namespace
