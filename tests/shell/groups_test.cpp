// The app and path groups as a page reaches them, through the running application's permission
// check and dispatch with the real grant tables.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "shell/application.h"
#include "shell/groups/base_directories.h"
#include "shell/start_environment.h"
#include "tests/bridge/fakes.h"
#include "tests/support/windowless_application.h"

namespace {

using namespace quillora;
using nlohmann::json;

shell::Application& application() { return tests::windowless_application_with_groups(); }

// The answer to `key` with `body` from the front end's page in the web view "main": the result,
// or {"error": text}.
json call(const std::string& key, json body = json::object()) {
  // The request is built by hand as the front end's page would send it: its URL comes from the
  // configuration and its invoke key from the same application that checks it. The fake views
  // object supplies the calling web view.
  auto views = std::make_shared<bridge::testing::FakeApplication>();
  bridge::CommandRequest request;
  request.command = key;
  request.url = application().config().build.front_end_url;
  request.body = bridge::JsonBody(body);
  request.invoke_key = application().invoke_key();
  bridge::testing::ReplyRecorder recorder;
  application().bridge().handle_command_request(views->add("main", "main"), std::move(request), recorder.responder());
  // No main loop is run here, so the reply must have arrived by the time handle_command_request
  // returns. None or several become {"answers": n}, which matches no expected value and keeps
  // front() from being read on an empty list.
  if (recorder.replies->size() != 1) return {{"answers", recorder.replies->size()}};
  const auto& reply = recorder.replies->front();
  if (reply.is_error()) return {{"error", std::get<bridge::CommandReply::Error>(reply.value()).value}};
  // A successful reply carries its result as JSON text, so it is parsed before being compared. A
  // command that answers true gives a JSON boolean here, not the string "true".
  return json::parse(std::get<bridge::CommandReply::Json>(reply.value()).text);
}

// Has the same shape as a failed call, so a table can hold results and refusals in one column and
// compare both with ==.
json error(std::string text) { return {{"error", std::move(text)}}; }

TEST(AppGroup, AnswersWhatTheProgramIs) {
  struct Case {
    std::string command;
    json answer;
  } cases[] = {
      {"version", "0.1.7"},
      {"name", "Quillora"},
      {"identifier", "com.quillora.app"},
      {"velto_version", "2.13.1"},
      {"bundle_type", "appimage"},  // the marker as built
      {"supports_multiple_windows", true},
  };
  for (const auto& c : cases) EXPECT_EQ(call("plugin:app|" + c.command), c.answer) << c.command;
}

TEST(PathGroup, AnswersWithTheLexicalRulesAndTheirErrorTexts) {
  struct Case {
    std::string command;
    // The nested braces build JSON: a pair whose first part is a string makes an object member,
    // while {"a", "b"} as its value is an array of two strings. An empty list must be written
    // json::array(), since bare braces would give null.
    json body, answer;
  } cases[] = {
      {"normalize", {{"path", "a/b/../c/"}}, "a/c/"},
      {"normalize", {{"path", ".."}}, ".."},
      {"join", {{"paths", {"a", "b"}}}, "a/b"},
      {"join", {{"paths", json::array()}}, "."},
      {"dirname", {{"path", "/"}}, error("path does not have a parent")},
      {"dirname", {{"path", "/a/b"}}, "/a"},
      {"extname", {{"path", "file"}}, error("path does not have an extension")},
      {"extname", {{"path", "a/b.png"}}, "png"},
      {"basename", {{"path", "a/b.txt"}, {"ext", ".txt"}}, "b"},
      {"basename", {{"path", "a/b.txt"}, {"ext", nullptr}}, "b.txt"},
      {"basename", {{"path", "a/b.txt"}, {"ext", ".png"}}, "b.txt"},
      {"basename", {{"path", "/"}}, error("path does not have a basename")},
      {"is_absolute", {{"path", "/a"}}, true},
      {"is_absolute", {{"path", "a"}}, false},
      {"resolve", {{"paths", {"/x", "y/../z"}}}, "/x/z"},
      {"normalize", json::object(), error("invalid args `path` for command `normalize`: command normalize missing required key path")},
      {"join", {{"paths", "a"}}, error("invalid args `paths` for command `join`: invalid type: string \"a\", expected a sequence")},
      {"join", {{"paths", {"a", 1}}}, error("invalid args `paths` for command `join`: invalid type: integer `1`, expected a string")},
      {"resolve_directory", {{"directory", 24}},
       error("invalid args `directory` for command `resolve_directory`: invalid value: integer `24`, expected a base "
             "directory code from 1 to 23")},
      {"resolve_directory", {{"directory", "home"}},
       error("invalid args `directory` for command `resolve_directory`: invalid type: string \"home\", expected a base "
             "directory code")},
  };
  // Many rows share a command, so the body is printed as well to tell which row failed.
  for (const auto& c : cases) EXPECT_EQ(call("plugin:path|" + c.command, c.body), c.answer) << c.command << ' ' << c.body;
}

TEST(PathGroup, ResolveStartsInTheWorkingDirectoryAndSaysWhenThereIsNone) {
  const auto before = std::filesystem::current_path();
  // Nothing creates a directory "a" here. The ".." removes it by text alone, so "a", "..", "b"
  // below the working directory gives before / "b".
  EXPECT_EQ(call("plugin:path|resolve", {{"paths", {"a", "..", "b"}}}), (before / "b").string());

  // The process id keeps test runs that go on at the same time out of each other's directories.
  const auto gone = std::filesystem::temp_directory_path() / ("quillora-cwd-" + std::to_string(getpid()));
  std::filesystem::create_directory(gone);
  ASSERT_EQ(chdir(gone.c_str()), 0);
  // Linux lets an empty directory be removed while a process stands in it. From then on asking for
  // the working directory fails with ENOENT, whose system text ends the expected message.
  std::filesystem::remove(gone);
  const auto answer = call("plugin:path|resolve", {{"paths", {"a"}}});
  // The working directory belongs to the whole process, so it is put back before the answer is
  // checked; otherwise later tests would start in a directory that is gone.
  ASSERT_EQ(chdir(before.c_str()), 0);
  EXPECT_EQ(answer, error("failed to read current dir: No such file or directory"));
}

TEST(PathGroup, ExternalProgramsAndResourcesSitBesideTheProgramInItsBuildTree) {
  const auto directory = std::filesystem::path(*shell::starting_executable_path()).parent_path();
  EXPECT_EQ(call("plugin:path|resolve_external_bin", {{"name", "helper"}}), (directory / "helper").string());
  // A trailing ".exe" is dropped, so a page can name a program the same way on every platform:
  // "helper.exe" gives "helper" beside the running program.
  EXPECT_EQ(call("plugin:path|resolve_external_bin", {{"name", "helper.exe"}}), (directory / "helper").string());
  // The extension goes from the last name, whatever separators follow it.
  EXPECT_EQ(call("plugin:path|resolve_external_bin", {{"name", "tools/helper.exe/"}}), (directory / "tools/helper").string());
  EXPECT_EQ(call("plugin:path|resolve_external_bin", {{"name", "helper.exe/."}}), (directory / "helper").string());
  EXPECT_EQ(call("plugin:path|resolve_directory", {{"directory", 11}}), directory.string());
  EXPECT_EQ(call("plugin:path|resolve_directory", {{"directory", 11}, {"path", "icons/a.png"}}),
            (directory / "icons/a.png").string());
}

TEST(PathGroup, TheResourceDirectoryIsTheBuildTreeThenTheInstalledLibraryThenTheAppImagesThenTheSystems) {
  const auto root = std::filesystem::temp_directory_path() / ("quillora-resources-" + std::to_string(getpid()));
  // Only directories are made, not the program files the table names below them. There is a
  // usr/lib/Quillora beside usr/bin but no opt/lib/Quillora beside opt/bin, which is why the opt
  // rows fall through to the AppImage's directory or the system's.
  std::filesystem::create_directories(root / "build/bin");
  std::filesystem::create_directories(root / "usr/bin");
  std::filesystem::create_directories(root / "usr/lib/Quillora");
  std::filesystem::create_directories(root / "opt/bin");
  std::filesystem::create_directory_symlink(root / "build", root / "build-link");
  struct Case {
    std::filesystem::path executable;
    std::optional<std::string> appdir;
    // Being inside the build tree is decided by whole path parts: root / "build-2" begins with the
    // same text as root / "build" but is not below it, so that row gets the system's directory.
    // The first row shows that the build tree wins even when an AppImage directory is given.
    std::filesystem::path build_directory;
    std::optional<std::filesystem::path> resources;  // nothing: "unknown path"
  } cases[] = {
      {root / "build/bin/quillora", "/tmp/.mount_q", root / "build", root / "build/bin"},
      // The build tree as it was named, through a link; the program's own path is the real one.
      {root / "build/bin/quillora", std::nullopt, root / "build-link", root / "build/bin"},
      {root / "usr/bin/quillora", "/tmp/.mount_q", root / "build", root / "usr/lib/Quillora"},
      {root / "opt/bin/quillora", "/tmp/.mount_q", root / "build", "/tmp/.mount_q/usr/lib/Quillora"},
      {root / "opt/bin/quillora", std::nullopt, root / "build", "/usr/lib/Quillora"},
      {root / "build-2/quillora", std::nullopt, root / "build", "/usr/lib/Quillora"},
      // The program file could not be read: no directory beside it, never one below the working one.
      {"", std::nullopt, root / "build", std::nullopt},
  };
  for (const auto& c : cases) {
    // Called directly and not through a page, because a page's call would use the running
    // program's own path and these cases need others.
    const auto found = shell::resolve_base_directory(shell::BaseDirectory::resource, "com.quillora.app",
                                                     {c.executable, c.appdir, c.build_directory, "Quillora"});
    if (c.resources) {
      // The prefix keeps a failure from matching a path and puts the error's text into the test's
      // output.
      EXPECT_EQ(found ? found->string() : "error: " + found.error().message, c.resources->string()) << c.executable;
    } else {
      EXPECT_EQ(found ? found->string() : found.error().message, "unknown path") << c.executable;
    }
  }
  std::filesystem::remove_all(root);
}

// Sets or clears environment variables for one test and puts them back after it.
class Environment {
 public:
  void set(const char* name, const std::optional<std::string>& value) {
    // Only the value found at the first change of a name is kept. A test that sets XDG_RUNTIME_DIR
    // twice must get back what was there before both, not the value of its own first call.
    if (!saved_.contains(name)) {
      const char* old = std::getenv(name);
      // The old value is copied at once, since the pointer from getenv may no longer be valid
      // after the setenv below.
      saved_[name] = old ? std::optional<std::string>(old) : std::nullopt;
    }
    if (value) setenv(name, value->c_str(), 1);
    else unsetenv(name);
  }
  // Runs also when a failed ASSERT leaves the test early, so changed variables do not leak into
  // the tests after it.
  ~Environment() {
    for (const auto& [name, value] : saved_) {
      if (value) setenv(name.c_str(), value->c_str(), 1);
      else unsetenv(name.c_str());
    }
  }

 private:
  // An entry without a value means that the variable was not set before and must be cleared again,
  // which differs from having been set to an empty string.
  std::map<std::string, std::optional<std::string>> saved_;
};

// Without a path the key is left out of the body and not sent as null.
json directory(int code, std::optional<std::string> path = std::nullopt) {
  json body = {{"directory", code}};
  if (path) body["path"] = *path;
  return call("plugin:path|resolve_directory", body);
}

TEST(PathGroup, BaseDirectoriesFollowTheXdgVariablesOnlyWhenAbsolute) {
  Environment env;
  env.set("HOME", "/home/tester");
  env.set("XDG_CONFIG_HOME", "/xdg/config");
  env.set("XDG_DATA_HOME", "relative/data");  // not absolute: the default counts
  env.set("XDG_CACHE_HOME", std::nullopt);
  env.set("XDG_RUNTIME_DIR", "/run/user/1000");
  env.set("TMPDIR", std::nullopt);
  struct Case {
    int code;
    json answer;
  } cases[] = {
      {2, "/home/tester/.cache"},
      {3, "/xdg/config"},
      {4, "/home/tester/.local/share"},
      {5, "/home/tester/.local/share"},
      {12, "/tmp"},
      {13, "/xdg/config/com.quillora.app"},
      {14, "/home/tester/.local/share/com.quillora.app"},
      {15, "/home/tester/.local/share/com.quillora.app"},
      {16, "/home/tester/.cache/com.quillora.app"},
      {17, "/home/tester/.local/share/com.quillora.app/logs"},
      {18, "/home/tester/Desktop"},
      {19, "/home/tester/.local/bin"},
      {20, "/home/tester/.local/share/fonts"},
      {21, "/home/tester"},
      {22, "/run/user/1000"},
      // No user-dirs.dirs in the configuration directory: the user directories are unknown.
      {1, error("unknown path")},
      {6, error("unknown path")},
      {23, error("unknown path")},
  };
  for (const auto& c : cases) EXPECT_EQ(directory(c.code), c.answer) << c.code;
  // The path is joined to the directory without either having to exist: nothing here creates
  // /home/tester.
  EXPECT_EQ(directory(16, "thumbnails/x.png"), "/home/tester/.cache/com.quillora.app/thumbnails/x.png");

  // The same codes are asked again after the variables change, so an answer remembered from the
  // table above would fail. A relative runtime directory has no default to fall back on, unlike
  // the data directory, and gives an error.
  env.set("XDG_RUNTIME_DIR", "run");
  env.set("TMPDIR", "/var/tmp");
  EXPECT_EQ(directory(22), error("unknown path"));
  EXPECT_EQ(directory(12), "/var/tmp");
}

TEST(PathGroup, UserDirectoriesComeFromTheUserDirsFile) {
  const auto root = std::filesystem::temp_directory_path() / ("quillora-user-dirs-" + std::to_string(getpid()));
  std::filesystem::create_directories(root / "config");
  {
    std::ofstream file(root / "config" / "user-dirs.dirs");
    // The lines cover what the reader accepts: spaces around the key and the equals sign, $HOME at
    // the start or alone, and a trailing slash, which is dropped, so "$HOME/Downloads/" gives
    // /home/tester/Downloads. A value without quotes, as for the templates, counts as missing.
    file << "# written by the desktop\n"
            "XDG_DESKTOP_DIR=\"$HOME/Schreibtisch\"\n"
            "XDG_DOWNLOAD_DIR=\"$HOME/Downloads/\"\n"
            "  XDG_MUSIC_DIR = \"/srv/music\"\n"
            "XDG_PICTURES_DIR=\"relative/pictures\"\n"
            "XDG_VIDEOS_DIR=\"$HOME\"\n"
            "XDG_DOCUMENTS_DIR=\"$HOME/old\"\n"
            "XDG_DOCUMENTS_DIR=\"$HOME/Documents\"\n"
            "XDG_TEMPLATES_DIR=$HOME/unquoted\n"
            "XDG_PUBLICSHARE_DIR=\"$HOME/Public\"\n";
  }
  Environment env;
  env.set("HOME", "/home/tester");
  // The file is looked for in the configuration directory, so pointing this variable at the test's
  // own directory is enough to have it read.
  env.set("XDG_CONFIG_HOME", (root / "config").string());
  struct Case {
    int code;
    json answer;
  } cases[] = {
      {1, "/srv/music"},
      {6, "/home/tester/Documents"},  // the last line of a key counts
      {7, "/home/tester/Downloads"},
      {8, error("unknown path")},  // a relative value is not taken
      {9, "/home/tester/Public"},
      {10, "/home/tester"},
      {18, "/home/tester/Schreibtisch"},
      {23, error("unknown path")},
  };
  for (const auto& c : cases) EXPECT_EQ(directory(c.code), c.answer) << c.code;
  std::filesystem::remove_all(root);
}

}  // namespace
