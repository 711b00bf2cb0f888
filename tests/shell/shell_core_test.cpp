// The shell's core without a display: resource tables, plug-ins and their store, posting to the
// main thread, the async run time, the fatal report, the builder and the directories.
#include <gtest/gtest.h>

#include <pthread.h>
#include <pwd.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <condition_variable>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <set>
#include <thread>

#include <glib.h>

#include "shell/application.h"
#include "tests/support/windowless_application.h"
#include "shell/async_runtime.h"
#include "shell/directories.h"
#include "shell/fatal.h"
#include "shell/main_loop.h"
#include "shell/plugin_store.h"
#include "shell/resource_table.h"
#include "shell/shell.h"
#include "shell/start_environment.h"
#include "standards/base/diagnostics.h"
#include "shell/window.h"
#include "standards/z85/z85.h"

namespace {

using namespace quillora;
using namespace std::chrono_literals;

// Runs `check` with the environment variables changed, restoring them afterwards.
void with_environment(const std::map<std::string, std::optional<std::string>>& changes, const std::function<void()>& check) {
  std::map<std::string, std::optional<std::string>> saved;
  for (const auto& [name, value] : changes) {
    const char* old = std::getenv(name.c_str());
    saved[name] = old ? std::optional<std::string>(old) : std::nullopt;
    if (value) setenv(name.c_str(), value->c_str(), 1);
    else unsetenv(name.c_str());
  }
  check();
  for (const auto& [name, value] : saved) {
    if (value) setenv(name.c_str(), value->c_str(), 1);
    else unsetenv(name.c_str());
  }
}

struct Image final : shell::Resource {
  explicit Image(std::vector<int>* log, int id) : log(log), id(id) {}
  ~Image() override { log->push_back(id); }
  std::vector<int>* log;
  int id;
};
struct Menu final : shell::Resource {};

TEST(ResourceTable, KeepsResourcesByIdentifierAndType) {
  std::vector<int> dropped;
  shell::ResourceTable table;
  const auto first = table.add(std::make_shared<Image>(&dropped, 1));
  const auto second = table.add(std::make_shared<Image>(&dropped, 2));
  EXPECT_NE(first, second);
  ASSERT_TRUE(table.get<Image>(first));
  EXPECT_EQ((*table.get<Image>(first))->id, 1);
  // The wrong type, or an identifier never given, is an invalid identifier.
  EXPECT_EQ(table.get<Menu>(first).error().message, fmt::format("The resource id {} is invalid.", first));
  EXPECT_EQ(table.get<Image>(999999).error().message, "The resource id 999999 is invalid.");

  ASSERT_TRUE(table.close(first));
  EXPECT_EQ(dropped, std::vector{1});
  EXPECT_EQ(table.close(first).error().message, fmt::format("The resource id {} is invalid.", first));
  auto taken = table.take(second);
  ASSERT_TRUE(taken);
  EXPECT_EQ(table.size(), 0u);
  taken->reset();
  EXPECT_EQ(dropped, (std::vector{1, 2}));
}

TEST(ResourceTable, ClearingLetsGoOfEveryResourceInTheOrderAdded) {
  std::vector<int> dropped;
  {
    shell::ResourceTable table;
    for (int id : {3, 1, 2}) table.add(std::make_shared<Image>(&dropped, id));
    table.clear();
    EXPECT_EQ(dropped, (std::vector{3, 1, 2}));
    table.add(std::make_shared<Image>(&dropped, 4));
  }
  EXPECT_EQ(dropped, (std::vector{3, 1, 2, 4}));  // and the table's end lets go of the rest
}

// A plug-in whose settings are an object with a "value" number, counting its initialisations.
class Counter final : public shell::Plugin {
 public:
  explicit Counter(std::string name, int* steps, bool step_fails = false)
      : Plugin(std::move(name)), steps_(steps), step_fails_(step_fails) {}
  int value = 0;

 protected:
  bool has_initialization() const override { return true; }
  Result<void> read_settings(const nlohmann::json& entry) override {
    if (!entry.is_object() || !entry.contains("value")) return fail("missing field `value`");
    value = entry["value"].get<int>();
    return {};
  }
  Result<void> set_up(shell::Application&) override {
    ++*steps_;
    if (step_fails_) return fail("the bus is gone");
    return {};
  }

 private:
  int* steps_;
  bool step_fails_;
};

class Plain final : public shell::Plugin {
 public:
  explicit Plain(std::string name) : Plugin(std::move(name)) {}
};

shell::Application& application() { return tests::windowless_application(); }

TEST(Plugin, RunsItsInitialisationStepOnceWithItsSettings) {
  int steps = 0;
  Counter counter("counter", &steps);
  ASSERT_TRUE(counter.initialize(application(), {{"value", 7}}));
  EXPECT_EQ(counter.value, 7);
  ASSERT_TRUE(counter.initialize(application(), nullptr));  // the step has run already
  EXPECT_EQ(steps, 1);
  EXPECT_EQ(counter.value, 7);
}

TEST(Plugin, ReportsSettingsThatDoNotRead) {
  int steps = 0;
  Counter counter("counter", &steps);
  EXPECT_EQ(counter.initialize(application(), nullptr).error().message,
            "Error deserializing 'plugins.counter' within your Velto configuration: missing field `value`");
  EXPECT_EQ(steps, 0);
}

TEST(Plugin, WithoutAnInitialisationStepReadsNothing) {
  Plain plain("plain");
  EXPECT_TRUE(plain.initialize(application(), {{"anything", true}}));
}

TEST(PluginStore, AddsInitialisedPluginsAndReplacesOneOfTheSameNameAtTheEnd) {
  int steps = 0;
  shell::PluginStore store;
  ASSERT_TRUE(store.add(application(), std::make_unique<Counter>("a", &steps), {{"value", 1}}));
  ASSERT_TRUE(store.add(application(), std::make_unique<Plain>("b"), nullptr));
  ASSERT_TRUE(store.add(application(), std::make_unique<Counter>("a", &steps), {{"value", 2}}));
  EXPECT_EQ(store.names(), (std::vector<std::string>{"b", "a"}));
  EXPECT_EQ(static_cast<Counter&>(*store.find("a")).value, 2);
  EXPECT_EQ(store.find("c"), nullptr);
}

TEST(PluginStore, AFailedAddLeavesTheStoreUnchanged) {
  int steps = 0;
  shell::PluginStore store;
  ASSERT_TRUE(store.add(application(), std::make_unique<Counter>("a", &steps), {{"value", 1}}));
  EXPECT_EQ(store.add(application(), std::make_unique<Counter>("a", &steps), nullptr).error().message,
            "failed to initialize plugin `a`: Error deserializing 'plugins.a' within your Velto configuration: "
            "missing field `value`");
  EXPECT_EQ(store.add(application(), std::make_unique<Counter>("z", &steps, true), {{"value", 1}}).error().message,
            "failed to initialize plugin `z`: the bus is gone");
  EXPECT_EQ(store.names(), std::vector<std::string>{"a"});
  EXPECT_EQ(static_cast<Counter&>(*store.find("a")).value, 1);
}

TEST(PluginStore, InitialisesInListOrderAndStopsAtTheFirstFailure) {
  int steps = 0;
  shell::PluginStore store;
  store.append(std::make_unique<Counter>("first", &steps));
  store.append(std::make_unique<Counter>("broken", &steps));
  store.append(std::make_unique<Counter>("never", &steps));
  const std::map<std::string, nlohmann::json, std::less<>> settings{{"first", {{"value", 1}}}, {"never", {{"value", 3}}}};
  const nlohmann::json null;
  const auto outcome = store.initialize_all(application(), [&](std::string_view name) -> const nlohmann::json& {
    const auto found = settings.find(name);
    return found == settings.end() ? null : found->second;
  });
  ASSERT_FALSE(outcome);
  EXPECT_EQ(outcome.error().plugin, "broken");
  EXPECT_EQ(outcome.error().message(),
            "failed to initialize plugin `broken`: Error deserializing 'plugins.broken' within your Velto configuration: "
            "missing field `value`");
  EXPECT_EQ(steps, 1);
}

TEST(ShellError, ShowsItsKindAndFields) {
  const shell::ShellError error{shell::ShellError::Kind::plugin_initialization,
                                {"single-instance", "failed to forward arguments to the running instance: \"gone\""}};
  EXPECT_EQ(error.structured(),
            "PluginInitialization { plugin: \"single-instance\", reason: \"failed to forward arguments to the running "
            "instance: \\\"gone\\\"\" }");
}

// Posting, with this test's thread as the main thread running GLib's default main context.
class MainLoopTest : public testing::Test {
 protected:
  void SetUp() override {
    shell::MainLoop::get().bind_to_current_thread();
    shell::MainLoop::get().reopen();
  }
  void TearDown() override { shell::MainLoop::get().reopen(); }

  static bool spin_until(const std::function<bool()>& done) {
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    while (!done()) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      g_main_context_iteration(nullptr, FALSE);
      std::this_thread::sleep_for(1ms);
    }
    return true;
  }
};

TEST_F(MainLoopTest, RunsPostsOfOtherThreadsOnTheMainThreadInTheOrderPosted) {
  std::vector<int> order;
  std::set<std::thread::id> threads;
  std::thread poster([&] {
    for (int i = 0; i < 500; ++i)
      ASSERT_TRUE(shell::MainLoop::get().post([&, i] {
        order.push_back(i);
        threads.insert(std::this_thread::get_id());
      }));
  });
  poster.join();
  EXPECT_TRUE(order.empty());  // nothing runs before the loop does
  ASSERT_TRUE(spin_until([&] { return order.size() == 500; }));
  for (int i = 0; i < 500; ++i) ASSERT_EQ(order[static_cast<std::size_t>(i)], i);
  EXPECT_EQ(threads, std::set{std::this_thread::get_id()});
}

TEST_F(MainLoopTest, APostOnTheMainThreadRunsAtOnce) {
  bool ran = false;
  ASSERT_TRUE(shell::MainLoop::get().post([&] { ran = true; }));
  EXPECT_TRUE(ran);
}

TEST_F(MainLoopTest, APostBehindOnTheMainThreadWaitsForTheWorkPostedBeforeIt) {
  std::vector<std::string> order;
  std::thread([&] { ASSERT_TRUE(shell::MainLoop::get().post([&] { order.push_back("earlier"); })); }).join();
  ASSERT_TRUE(shell::MainLoop::get().post_behind([&] { order.push_back("behind"); }));
  EXPECT_TRUE(order.empty());
  ASSERT_TRUE(spin_until([&] { return order.size() == 2; }));
  EXPECT_EQ(order, (std::vector<std::string>{"earlier", "behind"}));
}

TEST_F(MainLoopTest, PostAndWaitReturnsAfterTheTaskRan) {
  std::atomic<bool> ran = false, returned = false;
  std::thread waiter([&] {
    ASSERT_TRUE(shell::MainLoop::get().post_and_wait([&] { ran = true; }));
    EXPECT_TRUE(ran);
    returned = true;
  });
  ASSERT_TRUE(spin_until([&] { return returned.load(); }));
  waiter.join();
}

TEST_F(MainLoopTest, AfterTheLoopEndedPostsFailAndQueuedTasksAreDropped) {
  auto owned = std::make_shared<int>(0);
  std::weak_ptr<int> watch = owned;
  std::thread([&, owned = std::move(owned)]() mutable {
    ASSERT_TRUE(shell::MainLoop::get().post([owned = std::move(owned)] { ++*owned; }));
  }).join();
  shell::MainLoop::get().close();
  EXPECT_TRUE(watch.expired());  // dropped unrun, its captures freed
  EXPECT_FALSE(shell::MainLoop::get().post([] {}));
  std::thread([] {
    EXPECT_FALSE(shell::MainLoop::get().post([] {}));
    EXPECT_FALSE(shell::MainLoop::get().post_and_wait([] {}));
  }).join();
}

TEST(AsyncRuntime, RunsTasksOnWorkerAndBlockingThreads) {
  auto& runtime = shell::AsyncRuntime::get();
  EXPECT_EQ(runtime.worker_count(), std::max(1u, std::thread::hardware_concurrency()));
  std::mutex mutex;
  std::condition_variable done;
  std::set<std::thread::id> threads;
  int finished = 0;
  // More blocking tasks than workers, each waiting for all of them: only a growing pool ends them.
  const int tasks = static_cast<int>(runtime.worker_count()) + 4;
  std::atomic<int> started = 0;
  for (int i = 0; i < tasks; ++i)
    runtime.spawn_blocking([&] {
      ++started;
      while (started < tasks) std::this_thread::sleep_for(1ms);
      std::lock_guard lock(mutex);
      threads.insert(std::this_thread::get_id());
      ++finished;
      done.notify_all();
    });
  runtime.spawn([&] {
    std::lock_guard lock(mutex);
    threads.insert(std::this_thread::get_id());
    ++finished;
    done.notify_all();
  });
  std::unique_lock lock(mutex);
  ASSERT_TRUE(done.wait_for(lock, 20s, [&] { return finished == tasks + 1; }));
  EXPECT_FALSE(threads.contains(std::this_thread::get_id()));
  EXPECT_GE(threads.size(), static_cast<std::size_t>(tasks));
}

TEST(FatalReport, NamesTheThreadItsNumberAndThePlaceThenTheMessage) {
  EXPECT_EQ(shell::format_fatal_report("main", 4711, "Failed to setup app: broken", "src/lib:43:10"),
            "thread 'main' (4711) failed at src/lib:43:10:\nFailed to setup app: broken\n");
  const auto here = std::source_location::current();
  EXPECT_EQ(shell::source_location_text(here), fmt::format("tests/shell/shell_core_test.cpp:{}:{}", here.line(), here.column()));
}

TEST(FatalReport, ShowsSystemErrorsWithTheirCodeKindAndMessage) {
  EXPECT_EQ(shell::structured_system_error(EAGAIN),
            fmt::format("{{ code: {}, kind: EAGAIN, message: \"{}\" }}", EAGAIN, std::strerror(EAGAIN)));
  EXPECT_EQ(shell::structured_system_error(100000), "{ code: 100000, kind: unknown, message: \"Unknown error 100000\" }");
}

TEST(FatalReport, KeepsTheFullThreadNameAndGivesTheSystemFifteenBytes) {
  std::string report_name, system_name(32, '\0');
  std::thread([&] {
    shell::set_thread_name("generated velto context creation");
    report_name = shell::thread_name();
    pthread_getname_np(pthread_self(), system_name.data(), system_name.size());
  }).join();
  EXPECT_EQ(report_name, "generated velto context creation");
  EXPECT_EQ(system_name.c_str(), std::string("generated velto"));
}

TEST(StartEnvironment, KeepsTheArgumentsAndWarnsOfAppImageVariablesOutsideAnAppImage) {
  std::vector<std::string> warnings;
  auto previous = diagnostics::set_sink([&](diagnostics::Level, std::string_view text) { warnings.emplace_back(text); });
  std::string program = "/opt/quillora", link = "quillora://open/item-7", invalid = "\xff\xfe";
  char* argv[] = {program.data(), link.data(), invalid.data()};
  with_environment({{"APPIMAGE", "/home/ada/Quillora.AppImage"}, {"APPDIR", std::nullopt}}, [&] {
    const auto environment = shell::StartEnvironment::capture(3, argv);
    EXPECT_EQ(environment.arguments, (std::vector<std::string>{program, link, invalid}));
    EXPECT_EQ(environment.appimage, "/home/ada/Quillora.AppImage");
    EXPECT_EQ(environment.appdir, std::nullopt);
  });
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_TRUE(warnings[0].starts_with("`APPDIR` or `APPIMAGE` environment variable found")) << warnings[0];
  warnings.clear();
  with_environment({{"APPIMAGE", std::nullopt}, {"APPDIR", std::nullopt}}, [&] { (void)shell::StartEnvironment::capture(1, argv); });
  EXPECT_TRUE(warnings.empty());
  diagnostics::set_sink(std::move(previous));
  ASSERT_TRUE(shell::starting_executable_path());
  EXPECT_TRUE(shell::starting_executable_path()->ends_with("/shell_core_test"));
}

TEST(ShellBuilder, MakesANewTwentyCharacterKeyFromSixteenRandomBytes) {
  auto first = shell::new_shell_builder();
  auto second = shell::new_shell_builder();
  ASSERT_TRUE(first && second);
  EXPECT_EQ(first->invoke_key().size(), 20u);
  const auto bytes = z85::decode(first->invoke_key());
  ASSERT_TRUE(bytes);
  EXPECT_EQ(bytes->size(), 16u);
  EXPECT_NE(first->invoke_key(), second->invoke_key());
}

TEST(ShellBuilder, RegisteringANameAgainMovesTheNewPluginToTheEnd) {
  auto builder = shell::new_shell_builder();
  ASSERT_TRUE(builder);
  builder->register_plugin(std::make_unique<Plain>("single-instance"))
      .register_plugin(std::make_unique<Plain>("deep-link"))
      .register_plugin(std::make_unique<Plain>("single-instance"));
  EXPECT_EQ(builder->plugin_names(), (std::vector<std::string>{"deep-link", "single-instance"}));
}

TEST(WindowAddress, AnApplicationPageIsJoinedToTheFrontEnd) {
  const auto front_end = url::parse("https://quillora.example/app/");
  ASSERT_TRUE(front_end);
  struct Case {
    context::WindowUrl url;
    std::string address;
  } cases[] = {
      {context::AppPage{}, "https://quillora.example/app/"},
      {context::AppPage{"settings.html"}, "https://quillora.example/app/settings.html"},
      {context::AppPage{"/root.html?x=1"}, "https://quillora.example/root.html?x=1"},
      {context::ExternalAddress{*url::parse("http://127.0.0.1:8080/")}, "http://127.0.0.1:8080/"},
  };
  for (const auto& [window_url, address] : cases) {
    context::WindowSettings settings;
    settings.url = window_url;
    EXPECT_EQ(shell::window_address(settings, *front_end), address);
  }
}

TEST(Directories, MissingOnesAreCreatedForTheOwnerAlone) {
  const auto base = std::filesystem::temp_directory_path() / ("quillora-dirs-" + std::to_string(getpid()));
  std::filesystem::create_directories(base);
  std::filesystem::permissions(base, std::filesystem::perms::owner_all | std::filesystem::perms::group_read |
                                         std::filesystem::perms::group_exec);
  ASSERT_TRUE(shell::create_private_directories(base / "data" / "com.quillora.app"));
  for (const auto& made : {base / "data", base / "data" / "com.quillora.app"})
    EXPECT_EQ(std::filesystem::status(made).permissions(), std::filesystem::perms::owner_all) << made;
  // An existing directory keeps its permissions; a file in the way is an error.
  EXPECT_NE(std::filesystem::status(base).permissions(), std::filesystem::perms::owner_all);
  std::ofstream(base / "file") << "x";
  EXPECT_FALSE(shell::create_private_directories(base / "file" / "below"));
  std::filesystem::remove_all(base);
}

TEST(Directories, FollowTheXdgVariablesOnlyWhenTheyAreAbsolute) {
  with_environment({{"HOME", "/home/ada"}, {"XDG_DATA_HOME", "/srv/data"}, {"XDG_CACHE_HOME", "relative/cache"},
                    {"XDG_CONFIG_HOME", std::nullopt}},
                   [] {
                     EXPECT_EQ(shell::local_data_directory("com.quillora.app"), "/srv/data/com.quillora.app");
                     EXPECT_EQ(shell::cache_directory("com.quillora.app"), "/home/ada/.cache/com.quillora.app");
                     EXPECT_EQ(shell::config_directory("com.quillora.app"), "/home/ada/.config/com.quillora.app");
                   });
  with_environment({{"HOME", "/home/ada"}, {"XDG_DATA_HOME", std::nullopt}}, [] {
    EXPECT_EQ(shell::data_directory("com.quillora.app"), "/home/ada/.local/share/com.quillora.app");
  });
  with_environment({{"HOME", std::nullopt}}, [] { EXPECT_FALSE(shell::home_directory().empty()); });
}

// An empty or relative HOME would put the web view's data below the working directory.
TEST(Directories, HomeCountsOnlyWhenItIsAnAbsolutePath) {
  const passwd* user = getpwuid(geteuid());
  ASSERT_NE(user, nullptr);
  const std::filesystem::path user_home = user->pw_dir;
  for (const char* home : {"", "rel/home", "./home"}) {
    with_environment({{"HOME", home}, {"XDG_DATA_HOME", std::nullopt}, {"XDG_CACHE_HOME", std::nullopt}}, [&] {
      EXPECT_EQ(shell::home_directory(), user_home) << home;
      EXPECT_EQ(shell::local_data_directory("com.quillora.app"), user_home / ".local/share/com.quillora.app") << home;
      EXPECT_EQ(shell::cache_directory("com.quillora.app"), user_home / ".cache/com.quillora.app") << home;
    });
  }
}

}  // namespace
