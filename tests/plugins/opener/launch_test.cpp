// Launchers started detached, and the system facts that choose the default launchers.
#include "plugins/opener/launch.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "tests/plugins/opener/fake_launchers.h"

namespace {

namespace fs = std::filesystem;
using namespace quillora::plugins::opener;

// PATH for the length of a test.
class SearchPath {
 public:
  explicit SearchPath(const std::string& value) : saved_(std::getenv("PATH") ? std::getenv("PATH") : "") {
    setenv("PATH", value.c_str(), 1);
  }
  ~SearchPath() { setenv("PATH", saved_.c_str(), 1); }

 private:
  std::string saved_;
};

TEST(StartDetached, ExecutesTheLauncherInASessionOfItsOwnWithTheNullDeviceOnItsStreams) {
  tests::FakeLaunchers launchers;
  launchers.add("xdg-open");
  SearchPath path("/nonexistent::" + launchers.directory());
  // One element each, whatever a shell would make of them.
  const std::vector<std::string> arguments = {"https://quillora.example/a b?c='d'&e=\"f\";g", "$(true)", ""};
  ASSERT_TRUE(start_detached("xdg-open", arguments));

  // Nothing is left to reap: the intermediate child is gone, and the launcher is no child of ours.
  int status = 0;
  EXPECT_EQ(waitpid(-1, &status, WNOHANG), -1);
  EXPECT_EQ(errno, ECHILD);

  const auto records = launchers.wait_for("xdg-open");
  ASSERT_EQ(records.size(), 1u);
  const auto& launch = records.front();
  EXPECT_EQ(launch.arguments, arguments);
  EXPECT_NE(launch.parent, getpid());
  EXPECT_EQ(launch.session, launch.pid);
  EXPECT_NE(launch.session, getsid(0));
  EXPECT_EQ(launch.streams, (std::vector<std::string>{"/dev/null", "/dev/null", "/dev/null"}));
}

TEST(StartDetached, LeavesTheLauncherNoDescriptorNorBlockedSignalOfTheProgram) {
  tests::FakeLaunchers launchers;
  launchers.add("xdg-open");
  SearchPath path(launchers.directory());
  // A descriptor the program opened without closing it on exec, and a signal it blocks.
  const int leaked = dup2(STDIN_FILENO, 57);
  ASSERT_EQ(leaked, 57);
  sigset_t usr1, before;
  sigemptyset(&usr1);
  sigaddset(&usr1, SIGUSR1);
  pthread_sigmask(SIG_BLOCK, &usr1, &before);
  const auto started = start_detached("xdg-open", {"x"});
  pthread_sigmask(SIG_SETMASK, &before, nullptr);
  close(leaked);
  ASSERT_TRUE(started);
  const auto records = launchers.wait_for("xdg-open");
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(std::ranges::count(records[0].descriptors, 57), 0);
  EXPECT_EQ(records[0].blocked_signals, "0000000000000000");
}

// The program's standard streams closed for the length of a call, as when it was started with
// them closed: the descriptors the start opens then take their numbers.
template <typename Call>
auto with_standard_streams_closed(Call call) {
  int saved[3];
  for (int stream = 0; stream <= 2; ++stream) saved[stream] = fcntl(stream, F_DUPFD_CLOEXEC, 10);
  for (int stream = 0; stream <= 2; ++stream) close(stream);
  auto result = call();
  for (int stream = 0; stream <= 2; ++stream) {
    dup2(saved[stream], stream);
    close(saved[stream]);
  }
  return result;
}

TEST(StartDetached, GivesTheNullDeviceAndReportsTheErrorWhenTheProgramsStreamsAreClosed) {
  tests::FakeLaunchers launchers;
  launchers.add("xdg-open");
  SearchPath path(launchers.directory());
  const auto missing = with_standard_streams_closed([] { return start_detached("missing", {"x"}); });
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().message, "No such file or directory");

  ASSERT_TRUE(with_standard_streams_closed([] { return start_detached("xdg-open", {"x"}); }));
  const auto records = launchers.wait_for("xdg-open");
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].streams, (std::vector<std::string>{"/dev/null", "/dev/null", "/dev/null"}));
}

TEST(StartDetached, RunsAScriptWithoutAnInterpreterLineWithTheShell) {
  tests::FakeLaunchers launchers;
  launchers.add_without_interpreter_line("plain");
  SearchPath path(launchers.directory());
  ASSERT_TRUE(start_detached("plain", {"a b", "c"}));
  const auto records = launchers.wait_for("plain");
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].arguments, (std::vector<std::string>{"a b", "c"}));
}

TEST(StartDetached, CountsALauncherThatExitsWithAFailureAsStarted) {
  tests::FakeLaunchers launchers;
  launchers.add("failing", 3);
  SearchPath path(launchers.directory());
  ASSERT_TRUE(start_detached("failing", {"x"}));
  EXPECT_EQ(launchers.wait_for("failing").size(), 1u);
  // A name with a "/" is not searched for.
  ASSERT_TRUE(start_detached(launchers.directory() + "/failing", {"y"}));
  EXPECT_EQ(launchers.wait_for("failing", 2).size(), 2u);
}

TEST(StartDetached, FailsWithTheSystemsErrorWhenTheLauncherCannotBeExecuted) {
  tests::FakeLaunchers launchers;
  launchers.add_not_executable("denied");
  launchers.add("elsewhere");
  SearchPath path(launchers.directory());
  EXPECT_EQ(start_detached("missing", {"x"}).error().message, "No such file or directory");
  EXPECT_EQ(start_detached("denied", {"x"}).error().message, "Permission denied");
  EXPECT_EQ(start_detached("", {"x"}).error().message, "No such file or directory");
  EXPECT_EQ(start_detached("/nonexistent/elsewhere", {"x"}).error().message, "No such file or directory");
  int status = 0;
  EXPECT_EQ(waitpid(-1, &status, WNOHANG), -1);
  EXPECT_TRUE(launchers.started().empty());
}

TEST(StartDetached, TakesADeniedFileOnlyWhenNothingLaterOnThePathRuns) {
  tests::FakeLaunchers first, second;
  first.add_not_executable("launcher");
  second.add("launcher");
  SearchPath path(first.directory() + ":" + second.directory());
  ASSERT_TRUE(start_detached("launcher", {"x"}));
  EXPECT_EQ(second.wait_for("launcher").size(), 1u);
}

// A root directory with the files the probe reads.
class FakeRoot {
 public:
  FakeRoot() {
    std::string pattern = (fs::temp_directory_path() / "quillora-root-XXXXXX").string();
    root_ = mkdtemp(pattern.data());
  }
  ~FakeRoot() {
    std::error_code ignored;
    fs::remove_all(root_, ignored);
  }
  void write(const std::string& file, const std::string& text) const {
    fs::create_directories((root_ / file).parent_path());
    std::ofstream(root_ / file) << text;
  }
  void remove(const std::string& file) const { fs::remove(root_ / file); }
  [[nodiscard]] const fs::path& path() const { return root_; }

 private:
  fs::path root_;
};

struct ProbeCase {
  const char* title;
  std::vector<std::pair<std::string, std::string>> files;
  bool wsl;
  bool container;
};

class Probe : public testing::TestWithParam<ProbeCase> {};

TEST_P(Probe, FindsTheWindowsSubsystemOutsideAContainer) {
  FakeRoot root;
  for (const auto& [file, text] : GetParam().files) root.write(file, text);
  SystemProbe probe(root.path());
  EXPECT_EQ(probe.is_wsl(), GetParam().wsl);
  EXPECT_EQ(probe.in_container(), GetParam().container);
}

const std::string osrelease = "proc/sys/kernel/osrelease";
const std::string version = "proc/version";
const std::string cgroup = "proc/self/cgroup";

INSTANTIATE_TEST_SUITE_P(
    Files, Probe,
    testing::Values(
        ProbeCase{"none", {}, false, false},
        ProbeCase{"linux", {{osrelease, "6.1.0-13-amd64\n"}, {version, "Linux version 6.1.0 (gcc 12)\n"}}, false, false},
        ProbeCase{"wsl_release", {{osrelease, "5.15.90.1-microsoft-standard-WSL2\n"}}, true, false},
        ProbeCase{"wsl_release_upper_case", {{osrelease, "4.4.0-19041-Microsoft\n"}}, true, false},
        ProbeCase{"wsl_version_only", {{osrelease, "5.15\n"}, {version, "Linux version 5.15 (Microsoft@x)\n"}}, true, false},
        ProbeCase{"wsl_in_docker", {{osrelease, "5.15-microsoft-standard\n"}, {".dockerenv", ""}}, false, true},
        ProbeCase{"wsl_in_docker_cgroup", {{osrelease, "5.15-microsoft\n"}, {cgroup, "0::/docker/0123abcd\n"}}, false, true},
        // The cgroup test is case-sensitive.
        ProbeCase{"wsl_cgroup_upper_case", {{osrelease, "5.15-microsoft\n"}, {cgroup, "0::/Docker/0123\n"}}, true, false},
        ProbeCase{"docker_not_wsl", {{osrelease, "6.1.0\n"}, {".dockerenv", ""}}, false, true}),
    [](const auto& info) { return std::string(info.param.title); });

TEST(Probe, ReadsItsFilesOnceAndRemembersTheAnswers) {
  FakeRoot root;
  root.write(osrelease, "5.15.90.1-microsoft-standard-WSL2\n");
  SystemProbe probe(root.path());
  ASSERT_TRUE(probe.is_wsl());
  root.write(osrelease, "6.1.0\n");
  root.write(".dockerenv", "");
  EXPECT_TRUE(probe.is_wsl());
  EXPECT_FALSE(probe.in_container());  // already found while the first answer was made

  FakeRoot other;
  SystemProbe container(other.path());
  ASSERT_FALSE(container.in_container());
  other.write(cgroup, "0::/docker/1\n");
  EXPECT_FALSE(container.in_container());
}

TEST(DefaultLaunchers, AreTriedInOrderWithWslviewOnlyUnderTheWindowsSubsystem) {
  FakeRoot linux_root;
  SystemProbe linux_probe(linux_root.path());
  const std::string address = "https://quillora.example/";
  const std::vector<Launcher> common = {
      {"xdg-open", {address}}, {"gio", {"open", address}}, {"gnome-open", {address}}, {"kde-open", {address}}};
  EXPECT_EQ(default_launchers(address, linux_probe), common);

  FakeRoot wsl_root;
  wsl_root.write(osrelease, "5.15-microsoft-standard-WSL2\n");
  SystemProbe wsl(wsl_root.path());
  auto expected = common;
  expected.insert(expected.begin(), Launcher{"wslview", {address}});
  EXPECT_EQ(default_launchers(address, wsl), expected);
  // An absolute path goes to wslview relative to the working directory; the others get it as it is.
  const auto directory = fs::current_path();
  const auto inside = (directory / "notes" / "a.txt").string();
  const auto launchers = default_launchers(inside, wsl);
  EXPECT_EQ(launchers[0], (Launcher{"wslview", {"notes/a.txt"}}));
  EXPECT_EQ(launchers[1], (Launcher{"xdg-open", {inside}}));
  // A relative path never reads as an option.
  EXPECT_EQ(default_launchers((directory / "--help").string(), wsl)[0], (Launcher{"wslview", {"./--help"}}));
}

TEST(DefaultLaunchers, OpenWithTheFirstThatStartsOrFailWithTheErrorOfTheLast) {
  FakeRoot root;
  SystemProbe probe(root.path());
  tests::FakeLaunchers launchers;
  SearchPath path(launchers.directory());
  // None at all, then only a "kde-open" that cannot be executed: the error is the last one's.
  EXPECT_EQ(open_with_default_launchers("https://quillora.example/", probe).error().message, "No such file or directory");
  launchers.add_not_executable("kde-open");
  EXPECT_EQ(open_with_default_launchers("https://quillora.example/", probe).error().message, "Permission denied");

  launchers.add("gnome-open");
  ASSERT_TRUE(open_with_default_launchers("https://quillora.example/1", probe));
  launchers.add("gio");
  ASSERT_TRUE(open_with_default_launchers("https://quillora.example/2", probe));
  launchers.add("xdg-open", 1);
  ASSERT_TRUE(open_with_default_launchers("https://quillora.example/3", probe));
  EXPECT_EQ(launchers.wait_for("gnome-open").at(0).arguments, std::vector<std::string>{"https://quillora.example/1"});
  EXPECT_EQ(launchers.wait_for("gio").at(0).arguments, (std::vector<std::string>{"open", "https://quillora.example/2"}));
  EXPECT_EQ(launchers.wait_for("xdg-open").at(0).arguments, std::vector<std::string>{"https://quillora.example/3"});
  EXPECT_EQ(launchers.started(), (std::vector<std::string>{"gio", "gnome-open", "xdg-open"}));
}

}  // namespace
