// The real program started with a "HOME" that is empty or relative: its website data and every
// library's files go below the user database's home directory, and nothing below the working
// directory. The user's real home is never touched: the test runs in a mount namespace of its
// own, with an empty tmpfs over that directory.
#include <gtest/gtest.h>

#include <pwd.h>
#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <thread>

#include <nlohmann/json.hpp>

#include "tests/src/launched.h"
#include "tests/src/x_server.h"
#include "tests/support/http_server.h"

namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

// Each case runs the program from an empty scratch directory with an unusable HOME, waits for its
// window and cookie file, closes it and then looks at both places. This listing is recursive, so
// even one stray empty folder in the scratch directory fails the test and shows its path. The home
// directory is covered before the server or the program starts, and the files are checked only
// after the program has ended.
std::vector<std::string> entries_below(const fs::path& directory) {
  std::vector<std::string> found;
  for (const auto& entry : fs::recursive_directory_iterator(directory)) found.push_back(entry.path().string());
  return found;
}

class HomeNotAbsolute : public testing::TestWithParam<const char*> {};

TEST_P(HomeNotAbsolute, TheUserDatabaseHomeHoldsTheFilesAndTheWorkingDirectoryNothing) {
  if (geteuid() != 0) GTEST_SKIP() << "a private mount namespace over the home directory needs root";
  const passwd* user = getpwuid(geteuid());
  ASSERT_NE(user, nullptr);
  const fs::path home = user->pw_dir;
  // Covering the root directory would hide the program itself.
  if (!home.is_absolute() || home == "/" || !fs::is_directory(home)) GTEST_SKIP() << "no home directory to cover";
  // The added slash keeps the match to whole names: for /root it catches /root/.Xauthority but not
  // /rootless/file.
  if (const char* xauthority = std::getenv("XAUTHORITY");
      xauthority && std::string_view(xauthority).starts_with(home.string() + "/"))
    GTEST_SKIP() << "the X authority file lies below the home directory that the test covers";

  // The new namespace applies to this thread and to what it starts afterwards, so this precedes
  // the launch.
  ASSERT_EQ(unshare(CLONE_NEWNS), 0) << std::strerror(errno);
  // Where the root mount is shared, the tmpfs would otherwise spread back to the namespace the
  // test came from.
  ASSERT_EQ(mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr), 0) << std::strerror(errno);
  ASSERT_EQ(mount("quillora-test-home", home.c_str(), "tmpfs", 0, "mode=0700"), 0) << std::strerror(errno);

  tests::HttpServer server;
  server.serve("/", "<!doctype html><title>front end</title><script>document.cookie = 'seen=1; max-age=60';</script>");
  ASSERT_TRUE(server.start());
  tests::XServer x;
  ASSERT_TRUE(x.ok()) << "e2e tests run under xvfb-run";

  const fs::path work = fs::temp_directory_path() / ("quillora-cwd-" + std::to_string(getpid()));
  fs::create_directories(work);
  const auto previous = fs::current_path();
  fs::current_path(work);
  {
    // The XDG variables take precedence over HOME, so with any of them set the value under test
    // might never be used.
    tests::Launched app({QUILLORA_TEST_SHELL},
                        {{"HOME", GetParam()},
                         {"XDG_DATA_HOME", std::nullopt},
                         {"XDG_CACHE_HOME", std::nullopt},
                         {"XDG_CONFIG_HOME", std::nullopt},
                         {"XDG_STATE_HOME", std::nullopt},
                         {"NO_AT_BRIDGE", "1"},
                         {"QUILLORA_TEST_CONTEXT", nlohmann::json({{"frontEndUrl", server.url("/")}}).dump()}});
    fs::current_path(previous);
    const auto window = x.wait_for_window(app.pid(), "Quillora", 60s);
    ASSERT_TRUE(window) << app.err();
    const auto data = home / ".local/share/com.quillora.app";
    // At most 1200 waits of 50 ms, which is 60 seconds.
    for (int i = 0; i < 1200 && !fs::exists(data / "cookies"); ++i) std::this_thread::sleep_for(50ms);
    EXPECT_TRUE(fs::exists(data / "cookies")) << app.err();
    x.request_close(*window);
    EXPECT_EQ(app.wait(30s), 0) << app.err();
  }
  EXPECT_TRUE(fs::is_directory(home / ".cache/com.quillora.app"));
  EXPECT_EQ(entries_below(work), std::vector<std::string>{});
  fs::remove_all(work);
}

// Test names must not be empty or contain a slash, so neither value can serve as its own name.
INSTANTIATE_TEST_SUITE_P(Values, HomeNotAbsolute, testing::Values("", "rel/home"),
                         [](const auto& info) { return *info.param ? std::string("relative") : std::string("empty"); });

}  // namespace
