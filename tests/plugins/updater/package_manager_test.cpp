// The deb and rpm installation with fake "pkexec", "zenity", "kdialog" and "sudo" alone on PATH:
// each records its arguments, its environment, the package it was given and (for "sudo -S") its
// standard input, prints what the case gives it and exits with the case's status.
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <fstream>
#include <map>

#include <gtest/gtest.h>

#include "plugins/updater/install.h"
#include "plugins/updater/install_programs.h"
#include "tests/plugins/updater/install_fixtures.h"

namespace {

namespace updater = quillora::plugins::updater;

constexpr std::string_view fake_script = R"sh(#!/bin/sh
# A stand-in for a program the installer starts.
key=${0##*/}
[ "$1" = "-S" ] && key="$key-S"
log="$FAKE_LOG/$key"
printf '%s\n' "$@" > "$log.args"
/usr/bin/env > "$log.env"
for last; do :; done
[ -f "$last" ] && /bin/cat "$last" > "$log.package" && /usr/bin/stat -c %a "${last%/*}" > "$log.mode"
[ "$key" = "sudo-S" ] && /bin/cat > "$log.stdin"
[ -f "$FAKE_LOG/$key.output" ] && /bin/cat "$FAKE_LOG/$key.output"
exit "$(/bin/cat "$FAKE_LOG/$key.status")"
)sh";

std::string read_text(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

struct Fake {
  int status = 0;
  std::string output;
};

struct Case {
  std::string name;
  std::map<std::string, Fake> fakes;  // program (or "sudo-S") to its behaviour; others are absent
  std::string expected;               // "" for success
  std::vector<std::string> called;    // the keys that ran, sorted
  std::string sudo_input;             // what "sudo -S" read
};

class PackageManagerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    signal(SIGPIPE, SIG_IGN);  // as the program does
    saved_umask_ = umask(0);   // the package's directory is private whatever the umask
    saved_path_ = getenv("PATH");
    setenv("PATH", bin_.c_str(), 1);
    setenv("FAKE_LOG", log_.c_str(), 1);
  }
  void TearDown() override {
    setenv("PATH", saved_path_.c_str(), 1);
    unsetenv("TMPDIR");
    umask(saved_umask_);
  }

  void install_fakes(const std::map<std::string, Fake>& fakes) {
    std::filesystem::remove_all(bin_);
    std::filesystem::remove_all(log_);
    std::filesystem::create_directories(bin_);
    std::filesystem::create_directories(log_);
    for (const auto& [key, fake] : fakes) {
      const std::string program = key.substr(0, key.find('-'));
      if (!std::filesystem::exists(bin_ / program))
        tests::write_bytes(bin_ / program, tests::Package(fake_script.begin(), fake_script.end()), 0755);
      std::ofstream(log_ / (key + ".status")) << fake.status;
      if (!fake.output.empty()) std::ofstream(log_ / (key + ".output")) << fake.output;
    }
  }
  [[nodiscard]] std::vector<std::string> called() const {
    std::vector<std::string> keys;
    for (const auto& name : tests::names_in(log_))
      if (name.ends_with(".args")) keys.push_back(name.substr(0, name.size() - 5));
    return keys;
  }
  [[nodiscard]] std::vector<std::string> arguments(const std::string& key) const {
    std::vector<std::string> lines;
    std::ifstream in(log_ / (key + ".args"));
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }

  tests::ScratchDirectory scratch_;
  std::filesystem::path bin_ = scratch_.make("bin");
  std::filesystem::path log_ = scratch_.make("log");
  std::filesystem::path temporary_ = scratch_.make("tmp");
  std::string saved_path_;
  mode_t saved_umask_ = 022;
};

constexpr std::string_view password = "s3cret pass \xC3\xA9";

TEST_F(PackageManagerTest, PrivilegesFromPkexecElseSudoWithADialogsPasswordElsePlainSudo) {
  const Case cases[] = {
      {"pkexec succeeding", {{"pkexec", {0, ""}}, {"zenity", {0, "x"}}, {"sudo", {0, ""}}}, "", {"pkexec"}, ""},
      {"pkexec failing, zenity's password to sudo -S",
       {{"pkexec", {1, ""}}, {"zenity", {0, fmt::format("  {}\n", password)}}, {"sudo-S", {0, ""}}},
       "",
       {"pkexec", "sudo-S", "zenity"},
       std::string(password) + "\n"},
      {"zenity cancelled, kdialog's password refused, plain sudo",
       {{"zenity", {1, "typed"}}, {"kdialog", {0, "wrong\n"}}, {"sudo-S", {1, ""}}, {"sudo", {0, ""}}},
       "",
       {"kdialog", "sudo-S", "sudo", "zenity"},
       "wrong\n"},
      {"nothing available and plain sudo failing", {{"sudo", {1, ""}}}, "Failed to install package", {"sudo"}, ""},
      {"not even sudo", {}, "No such file or directory", {}, ""},
  };
  const tests::Package package = tests::elf_bytes(4096, 0x42);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    install_fakes(c.fakes);
    const std::vector<std::filesystem::path> locations{scratch_.path() / "missing", temporary_};
    const auto installed = updater::install_with_package_manager(package, {"dpkg", "-i", "deb"}, locations);
    EXPECT_EQ(installed ? "" : installed.error().message, c.expected);
    EXPECT_EQ(called(), c.called);
    for (const auto& key : c.called) {
      if (key == "zenity") {
        EXPECT_EQ(arguments(key), (std::vector<std::string>{"--password", "--title=Authentication Required",
                                                            "--text=Enter your password to install the update:"}));
        continue;
      }
      if (key == "kdialog") {
        EXPECT_EQ(arguments(key),
                  (std::vector<std::string>{"--password", "Enter your password to install the update:"}));
        continue;
      }
      auto args = arguments(key);
      ASSERT_GE(args.size(), 3u);
      const std::filesystem::path file = args.back();
      EXPECT_EQ(file.filename(), "package.deb");
      EXPECT_EQ(file.parent_path().parent_path(), temporary_);
      EXPECT_TRUE(file.parent_path().filename().string().starts_with("velto_deb_update"));
      EXPECT_EQ(file.parent_path().filename().string().size(), 16u + 6u);
      args.pop_back();
      const std::vector<std::string> expected =
          key == "sudo-S" ? std::vector<std::string>{"-S", "dpkg", "-i"} : std::vector<std::string>{"dpkg", "-i"};
      EXPECT_EQ(args, expected);
      EXPECT_EQ(tests::read_bytes(log_ / (key + ".package")), package);
      EXPECT_EQ(read_text(log_ / (key + ".mode")), "700\n") << "no other user may swap the package";
      if (!c.sudo_input.empty()) {
        EXPECT_EQ(read_text(log_ / (key + ".env")).find("s3cret"), std::string::npos);
      }
    }
    if (!c.sudo_input.empty()) {
      EXPECT_EQ(read_text(log_ / "sudo-S.stdin"), c.sudo_input);
    }
    EXPECT_EQ(tests::names_in(temporary_), std::vector<std::string>{});
  }
}

TEST_F(PackageManagerTest, RpmThroughPkexec) {
  install_fakes({{"pkexec", {0, ""}}});
  tests::Package package(200, 0);
  const std::uint8_t magic[] = {0xED, 0xAB, 0xEE, 0xDB};
  std::copy(std::begin(magic), std::end(magic), package.begin());
  setenv("TMPDIR", temporary_.c_str(), 1);
  const auto installed = updater::install_update(package, quillora::shell::PackageKind::rpm, scratch_.path() / "q");
  EXPECT_TRUE(installed) << installed.error().message;
  auto args = arguments("pkexec");
  ASSERT_EQ(args.size(), 3u);
  EXPECT_EQ(std::filesystem::path(args[2]).filename(), "package.rpm");
  EXPECT_TRUE(std::filesystem::path(args[2]).parent_path().filename().string().starts_with("velto_rpm_update"));
  args.pop_back();
  EXPECT_EQ(args, (std::vector<std::string>{"rpm", "-U"}));
  EXPECT_EQ(tests::names_in(temporary_), std::vector<std::string>{});
}

TEST_F(PackageManagerTest, NoWritableLocationFailsBeforeAnythingRuns) {
  install_fakes({{"pkexec", {0, ""}}});
  const std::vector<std::filesystem::path> locations{scratch_.path() / "missing", scratch_.path() / "gone"};
  const auto installed = updater::install_with_package_manager(tests::elf_bytes(64, 1), {"dpkg", "-i", "deb"}, locations);
  EXPECT_EQ(installed ? "" : installed.error().message, "failed to create temporary directory");
  EXPECT_EQ(called(), std::vector<std::string>{});
}

TEST(DialogPassword, DecodedLossilyAndTrimmedOfWhiteSpace) {
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"  pass word \n", "pass word"},
      {"\t\xC2\xA0p\xE2\x80\x83", "p"},               // no-break and em spaces count as white space
      {"a\xFF" "b\xC3", "a\xEF\xBF\xBD" "b\xEF\xBF\xBD"},   // invalid bytes become U+FFFD
      // one U+FFFD for each maximal part of a sequence that cannot go on
      {"a\xE2\x80" "b", "a\xEF\xBF\xBD" "b"},
      {"\xF0\x9F\x98" "x\xF0\x9F", "\xEF\xBF\xBD" "x\xEF\xBF\xBD"},
      {"\xE0\x80!", "\xEF\xBF\xBD\xEF\xBF\xBD!"},                   // overlong: each byte alone
      {"\xED\xA0\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},  // a surrogate: each byte alone
      {" \r\n", ""},
  };
  for (const auto& [output, password] : cases)
    EXPECT_EQ(updater::detail::trimmed_utf8(output).view(), password) << output;
}

}  // namespace
