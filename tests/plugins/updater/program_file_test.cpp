// The in-place replacement of the program file, on real files: a real executable replaced by a
// plain ELF package and by a gzip tar package, the failures of each step leaving the old program
// untouched, and the fall-back to the next temporary location across devices.
#include <sys/mount.h>
#include <sys/wait.h>
#include <sched.h>
#include <unistd.h>

#include <fstream>

#include <gtest/gtest.h>

#include "plugins/updater/install.h"
#include "tests/plugins/updater/install_fixtures.h"
#include "tests/support/child_process.h"

namespace {

namespace updater = quillora::plugins::updater;
using tests::ArchiveEntry;
using tests::Package;
using updater::ReplacementStep;

// The tests compare the three texts below for equality with the error's message, so a change of
// wording in the updater has to be made here too.
constexpr std::string_view not_found = "binary for the current target not found in the archive";
constexpr std::string_view invalid_format = "invalid updater binary format";
constexpr std::string_view other_mount = "temp directory is not on the same mount point as the app";

// Success becomes the empty string, so a test states the expected result with one comparison: ""
// for success, otherwise the exact error text, which gtest then prints on a mismatch.
std::string outcome(const updater::UpdateResult<void>& result) { return result ? "" : result.error().message; }

// Every test starts with the old program in "apps" and one empty temporary directory, and replaces
// the target through replace(). The helpers then check both directories, so a test that adds files
// to either must remove them before it calls expect_no_leftovers().
class ProgramFileTest : public ::testing::Test {
 protected:
  // The two system programs differ in their exit status, 1 for the old and 0 for the new, so
  // running the target shows which one is in place. Mode 0750 differs from the 0755 used in the
  // archives, which shows whether a mode was kept or taken from the package.
  void SetUp() override {
    old_program_ = tests::read_bytes("/bin/false");
    new_program_ = tests::read_bytes("/bin/true");
    tests::write_bytes(target_, old_program_, 0750);
  }

  // The target still holds the old program with its mode, and nothing of the road is left.
  void expect_untouched() const {
    EXPECT_EQ(tests::read_bytes(target_), old_program_);
    EXPECT_EQ(tests::mode_of(target_), 0750u);
    expect_no_leftovers();
  }
  // The whole list of names is compared, so a new file left beside the target fails the check just
  // as a backup directory left in the temporary location does.
  void expect_no_leftovers() const {
    EXPECT_EQ(tests::names_in(temporary_), std::vector<std::string>{});
    EXPECT_EQ(tests::names_in(target_.parent_path()), std::vector<std::string>{"Quillora.AppImage"});
  }
  [[nodiscard]] int run_target() const { return tests::run_child({target_.string()}).status; }

  // The faults callback is asked at the steps of the replacement; an error code it returns makes
  // that step fail with this error, and an empty one lets it go on. Some tests use it only to look
  // at the disk in the middle of a run.
  std::string replace(const Package& package, const updater::ReplacementFaults& faults = {}) {
    return outcome(updater::replace_program_file(package, target_, locations_, faults));
  }

  // Has to stay the first member: members are initialised in the order of their declaration, and
  // the paths below are made by calls on it. For the same reason locations_ comes after
  // temporary_.
  tests::ScratchDirectory scratch_;
  std::filesystem::path temporary_ = scratch_.make("tmp");
  std::filesystem::path target_ = scratch_.make("apps") / "Quillora.AppImage";
  std::vector<std::filesystem::path> locations_{temporary_};
  Package old_program_, new_program_;
};

TEST_F(ProgramFileTest, PlainElfPackageReplacesTheProgramKeepingItsMode) {
  // Shows that the old program really runs and exits with 1, so that the 0 after the replacement
  // can only come from the new one.
  ASSERT_EQ(run_target(), 1);
  EXPECT_EQ(replace(new_program_), "");
  EXPECT_EQ(tests::read_bytes(target_), new_program_);
  EXPECT_EQ(tests::mode_of(target_), 0750u);
  EXPECT_EQ(run_target(), 0);
  expect_no_leftovers();
}

TEST_F(ProgramFileTest, GzipTarPackageInstallsItsFirstAppImageEntryWithoutSpecialBits) {
  // Two entries have the right extension and different contents, so the bytes at the target tell
  // that the first in archive order was taken. The mode comes from the entry, not from the old
  // file: 06755 loses its set-user-ID and set-group-ID bits and becomes 0755, while the old
  // program had 0750.
  const Package package = tests::tar_gz({
      {.path = "app", .data = {}, .mode = 0755, .directory = true},
      {.path = "app/README", .data = {'h', 'i'}, .mode = 0644},
      {.path = "app/Foo.AppImage", .data = new_program_, .mode = 06755},
      {.path = "app/Bar.AppImage", .data = old_program_, .mode = 0755},
  });
  EXPECT_EQ(replace(package), "");
  EXPECT_EQ(tests::read_bytes(target_), new_program_);
  EXPECT_EQ(tests::mode_of(target_), 0755u);
  EXPECT_EQ(run_target(), 0);
  expect_no_leftovers();
}

TEST_F(ProgramFileTest, ArchiveWithoutAnAppImageEntryLeavesTheProgram) {
  struct Case {
    std::string name;
    Package package;
  } cases[] = {
      {"only another case of the extension", tests::tar_gz({{.path = "Foo.appimage", .data = new_program_}})},
      {"a directory named like the program", tests::tar_gz({{.path = "Foo.AppImage", .data = {}, .mode = 0755, .directory = true}})},
      {"a hidden file with no extension", tests::tar_gz({{.path = "app/.AppImage", .data = new_program_}})},
      {"gzip that holds no tar archive", {0x1F, 0x8B, 0x08, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x03}},
  };
  // All four packages begin as gzip, so they pass the recognition and fail only in the search for
  // an entry. That is why the expected text is not_found and not invalid_format, even for the last
  // one, which holds no tar archive.
  for (const auto& [name, package] : cases) {
    SCOPED_TRACE(name);
    EXPECT_EQ(replace(package), not_found);
    expect_untouched();
  }
}

TEST_F(ProgramFileTest, PackageThatIsNeitherGzipNorElfIsRefusedBeforeAnythingMoves) {
  // The 21 bytes of the magic are followed by zeros up to 64, so the package is a recognisable
  // deb, yet this function takes only gzip and ELF.
  Package deb(64, 0);
  const std::string_view magic = "!<arch>\ndebian-binary";
  std::copy(magic.begin(), magic.end(), deb.begin());
  // Seven bytes with a correct ELF start are too few, as an ELF package needs at least 53. The
  // two-byte package in the loop likewise lacks the third byte that gzip recognition needs.
  const Package short_elf = {0x7F, 'E', 'L', 'F', 2, 1, 1};
  for (const Package& package : {deb, short_elf, Package{0x1F, 0x8B}}) {
    EXPECT_EQ(replace(package), invalid_format);
    expect_untouched();
  }
  // The package is valid here and the target is missing, so the error is the system's text for the
  // path and not a complaint about the format.
  EXPECT_EQ(outcome(updater::replace_program_file(new_program_, scratch_.path() / "missing", locations_)),
            "No such file or directory");
}

TEST_F(ProgramFileTest, ArchiveCutOffInsideTheProgramFailsAndLeavesTheProgram) {
  Package package = tests::tar_gz({{.path = "Foo.AppImage", .data = tests::elf_bytes(1 << 20, 0x5A)}});
  package.resize(package.size() / 2);
  // Only some error is required, without fixing its text, because the message depends on where the
  // decompression or the tar reader notices the missing half.
  EXPECT_NE(replace(package), "");
  expect_untouched();
}

TEST_F(ProgramFileTest, FailureAtEachStepLeavesTheOldProgramByteForByte) {
  const Package archive = tests::tar_gz({{.path = "app/Foo.AppImage", .data = new_program_}});
  // The package is held by pointer, so the rows share the two packages instead of copying them.
  // The ELF rows have no unpack step, since a plain program is written directly and the callback
  // would not be reached with it.
  struct Case {
    std::string package_name;
    const Package* package;
    ReplacementStep step;
  } cases[] = {
      {"archive", &archive, ReplacementStep::unpack},
      {"archive", &archive, ReplacementStep::write},
      {"archive", &archive, ReplacementStep::set_mode},
      {"archive", &archive, ReplacementStep::rename_into_place},
      {"elf", &new_program_, ReplacementStep::write},
      {"elf", &new_program_, ReplacementStep::set_mode},
      {"elf", &new_program_, ReplacementStep::rename_into_place},
  };
  for (const auto& [name, package, failing] : cases) {
    SCOPED_TRACE(name + " failing at step " + std::to_string(static_cast<int>(failing)));
    // Proves that the callback met the step under test. Without it, a real input/output error from
    // an earlier step would give the same text and pass.
    bool reached = false;
    const auto faults = [&](ReplacementStep step) -> std::error_code {
      if (step != failing) return {};
      reached = true;
      return std::make_error_code(std::errc::io_error);
    };
    EXPECT_EQ(replace(*package, faults), "Input/output error");
    EXPECT_TRUE(reached);
    expect_untouched();
  }
}

TEST_F(ProgramFileTest, TheOldProgramIsKeptAsALinkWhileTheNewOneIsWritten) {
  // The checks below sit inside a callback, so this flag is needed to fail the test if the rename
  // step is never announced and they never run.
  bool checked = false;
  const auto faults = [&](ReplacementStep step) -> std::error_code {
    // The rename step is announced before the rename is done, so at this moment the backup exists
    // and the target still holds the old program.
    if (step != ReplacementStep::rename_into_place) return {};
    const auto directories = tests::names_in(temporary_);
    EXPECT_EQ(directories.size(), 1u);
    // ASSERT macros return without a value and can't be used in a lambda that returns an error
    // code, so the size is expected first and the lambda then leaves before directories[0] could
    // read past the end.
    if (directories.size() != 1) return {};
    EXPECT_EQ(directories[0].rfind("velto_current_app", 0), 0u);
    // The prefix has 17 characters and is followed by a suffix of 6, so the name is 23 characters
    // long.
    EXPECT_EQ(directories[0].size(), 17u + 6u);
    const auto directory = temporary_ / directories[0];
    EXPECT_EQ(tests::mode_of(directory), 0700u);
    // True only if both paths lead to the same file on the same device; a copy with equal bytes
    // would fail here.
    EXPECT_TRUE(std::filesystem::equivalent(directory / "current_app.AppImage", target_));
    EXPECT_EQ(tests::read_bytes(target_), old_program_);
    checked = true;
    return {};
  };
  EXPECT_EQ(replace(new_program_, faults), "");
  EXPECT_TRUE(checked);
  EXPECT_EQ(tests::read_bytes(target_), new_program_);
}

// A program that root put in a directory of the user's: the user may replace it (the directory is
// theirs), though protected hard links refuse them a link to a file they neither own nor can write.
TEST_F(ProgramFileTest, ProgramOfAnotherOwnerInTheUsersDirectoryIsReplaced) {
  // Stays 0 if the setting can't be read, and the test is then skipped like one where protection
  // is off.
  int protected_links = 0;
  std::ifstream("/proc/sys/fs/protected_hardlinks") >> protected_links;
  if (geteuid() != 0 || protected_links != 1)
    GTEST_SKIP() << "needs root and protected hard links to act as a user beside a file of root's";
  constexpr uid_t user = 65534;  // nobody
  // The user must be able to pass through the scratch directory. Only the two directories below
  // change their owner; the program file stays root's with mode 0750, so the user can neither read
  // nor write it.
  ASSERT_EQ(chmod(scratch_.path().c_str(), 0755), 0);
  for (const auto& directory : {temporary_, target_.parent_path()}) ASSERT_EQ(chown(directory.c_str(), user, user), 0);

  // The change of user can't be undone in a process without privileges, so it happens in a child
  // and the fixture goes on as root.
  const pid_t child = fork();
  if (child == 0) {
    // The group has to change first, because after setuid the process no longer has the right to
    // change it. Exit status 2 keeps a failure here apart from 1, a failed replacement; _exit
    // leaves out the exit handlers inherited from the test process.
    if (setgid(user) != 0 || setuid(user) != 0) _exit(2);
    const auto replaced = updater::replace_program_file(new_program_, target_, locations_);
    if (!replaced) std::fprintf(stderr, "%s\n", replaced.error().message.c_str());
    _exit(replaced ? 0 : 1);
  }
  int status = -1;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  // This is the raw wait status: 0 means a normal exit with 0, while an exit with 1 appears as 256
  // and one with 2 as 512.
  EXPECT_EQ(status, 0) << "the replacement as the user failed";
  EXPECT_EQ(tests::read_bytes(target_), new_program_);
  EXPECT_EQ(tests::mode_of(target_), 0750u);
  expect_no_leftovers();
}

// Each package is refused by the installer for the given kind, even where another kind would take
// it: a deb as an AppImage, and an ELF program as an rpm.
TEST_F(ProgramFileTest, KindDecidesTheRoadNotThePackage) {
  Package deb(64, 0);
  const std::string_view magic = "!<arch>\ndebian-binary";
  std::copy(magic.begin(), magic.end(), deb.begin());
  EXPECT_EQ(outcome(updater::install_update(deb, quillora::shell::PackageKind::appimage, target_)), invalid_format);
  // One byte short of the 21-byte magic, so it is refused as a deb although every byte present is
  // right.
  Package twenty(deb.begin(), deb.begin() + 20);
  EXPECT_EQ(outcome(updater::install_update(twenty, quillora::shell::PackageKind::deb, target_)), invalid_format);
  EXPECT_EQ(outcome(updater::install_update(new_program_, quillora::shell::PackageKind::rpm, target_)), invalid_format);
  expect_untouched();
}

TEST(PackageRecognition, FirstBytesAndLengths) {
  // Brings the head to exactly the given size, with zeros after it, so each row states only the
  // telling bytes and a length.
  const auto with = [](std::vector<std::uint8_t> head, std::size_t size) {
    head.resize(size, 0);
    return head;
  };
  std::vector<std::uint8_t> deb_head(std::begin("!<arch>\ndebian-binary"), std::end("!<arch>\ndebian-binary") - 1);
  struct Case {
    std::vector<std::uint8_t> package;
    bool rpm, deb, gzip, elf;
  } cases[] = {
      {with({0xED, 0xAB, 0xEE, 0xDB}, 97), true, false, false, false},
      {with({0xED, 0xAB, 0xEE, 0xDB}, 96), false, false, false, false},
      {with(deb_head, 22), false, true, false, false},
      {with(deb_head, 21), false, true, false, false},
      {with({0x1F, 0x8B, 0x08}, 3), false, false, true, false},
      {with({0x1F, 0x8B, 0x09}, 30), false, false, false, false},
      {with({0x7F, 'E', 'L', 'F'}, 53), false, false, false, true},
      {with({0x7F, 'E', 'L', 'F'}, 52), false, false, false, false},
  };
  // Each row goes through all four recognisers, so a package claimed by two kinds would fail. The
  // rows stand on both sides of the limits: an rpm needs 97 bytes and not 96, an ELF file 53 and
  // not 52, a deb only its 21 bytes of magic, and gzip the third byte 08.
  for (const auto& [package, rpm, deb, gzip, elf] : cases) {
    SCOPED_TRACE(package.size());
    EXPECT_EQ(updater::is_rpm_package(package), rpm);
    EXPECT_EQ(updater::is_deb_package(package), deb);
    EXPECT_EQ(updater::is_gzip_stream(package), gzip);
    EXPECT_EQ(updater::is_elf_file(package), elf);
  }
}

TEST(TemporaryLocations, SystemThenCacheThenTheProgramsDirectory) {
  // Copied into a string before the calls of setenv, since the pointer from getenv may not survive
  // a change of the variable.
  const std::string home = getenv("HOME") ? getenv("HOME") : "/root";
  setenv("TMPDIR", "/var/tmp/q", 1);
  setenv("XDG_CACHE_HOME", "/c/cache", 1);
  EXPECT_EQ(updater::temporary_locations(std::filesystem::path("/opt/q/Quillora.AppImage")),
            (std::vector<std::filesystem::path>{"/var/tmp/q", "/c/cache", "/opt/q"}));
  // A relative cache path is ignored in favour of ".cache" under HOME, an unset TMPDIR gives
  // "/tmp", and without a program path there is no third location.
  setenv("XDG_CACHE_HOME", "relative", 1);
  setenv("HOME", "/home/q", 1);
  unsetenv("TMPDIR");
  EXPECT_EQ(updater::temporary_locations(std::nullopt),
            (std::vector<std::filesystem::path>{"/tmp", "/home/q/.cache"}));
  setenv("HOME", home.c_str(), 1);
  unsetenv("XDG_CACHE_HOME");
}

// A private mount namespace where two fresh tmpfs stand for a system temporary directory and a
// cache directory on other devices than the program.
class CrossDeviceTest : public ProgramFileTest {
 protected:
  void SetUp() override {
    // The program is written before the mounts, so it stays on the scratch directory's own file
    // system, while the tmpfs then cover only the two temporary directories.
    ProgramFileTest::SetUp();
    // Making the whole tree private keeps the mounts below from spreading to the namespace the
    // test was started in.
    if (unshare(CLONE_NEWNS) != 0 || mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
      GTEST_SKIP() << "no private mount namespace here (needs root): the cross-device fall-back is not tested";
    for (const auto& directory : {temporary_, cache_}) {
      if (mount("tmpfs", directory.c_str(), "tmpfs", 0, "size=4m") != 0)
        GTEST_SKIP() << "cannot mount a tmpfs here: the cross-device fall-back is not tested";
      // Recorded only after a successful mount, so that TearDown, which also runs after a skip
      // here, unmounts just what was mounted. The unmounting must come before the scratch
      // directory is removed, as a mount point can't be deleted.
      mounted_.push_back(directory);
    }
  }
  void TearDown() override {
    for (const auto& directory : mounted_) umount(directory.c_str());
  }

  std::filesystem::path cache_ = scratch_.make("cache");
  std::vector<std::filesystem::path> mounted_;
};

TEST_F(CrossDeviceTest, TriesTheCacheThenTheProgramsDirectory) {
  // Neither tmpfs is on the program's device: the backup goes beside the program.
  locations_ = {temporary_, cache_, target_.parent_path()};
  // The backup is gone once the replacement ends, so its place is noted just before the rename.
  // Only the last part of the path is kept, hence "apps".
  std::vector<std::string> seen;
  const auto faults = [&](ReplacementStep step) -> std::error_code {
    if (step == ReplacementStep::rename_into_place) {
      for (const auto& location : locations_)
        for (const auto& name : tests::names_in(location))
          if (name.starts_with("velto_current_app")) seen.push_back(location.filename().string());
    }
    return {};
  };
  EXPECT_EQ(replace(new_program_, faults), "");
  EXPECT_EQ(seen, std::vector<std::string>{"apps"});
  EXPECT_EQ(tests::read_bytes(target_), new_program_);
  EXPECT_EQ(tests::names_in(temporary_), std::vector<std::string>{});
  EXPECT_EQ(tests::names_in(cache_), std::vector<std::string>{});
  EXPECT_EQ(tests::names_in(target_.parent_path()), std::vector<std::string>{"Quillora.AppImage"});

  // A program on the cache's device takes its backup there.
  const auto cached_target = cache_ / "Quillora.AppImage";
  tests::write_bytes(cached_target, old_program_, 0755);
  EXPECT_EQ(outcome(updater::replace_program_file(new_program_, cached_target, locations_)), "");
  EXPECT_EQ(tests::read_bytes(cached_target), new_program_);

  // With no location on its device, nothing moves.
  locations_ = {temporary_, cache_};
  // The first replacement put the new program here, so the old one with mode 0750 is restored,
  // which is the state expect_untouched() compares with.
  tests::write_bytes(target_, old_program_, 0750);
  EXPECT_EQ(replace(new_program_), other_mount);
  expect_untouched();
}

TEST_F(CrossDeviceTest, ABindMountOfTheProgramsFileSystemIsPassedOverAtTheBackup) {
  // Same device number, other mount: the device test lets it pass and the link crosses mounts.
  const auto same_file_system = scratch_.make("elsewhere");
  const auto bound = scratch_.make("bound");
  // On Linux a hard link between two mounts is refused even if they show the same file system, so
  // this location passes a comparison of device numbers and fails only when the link is made.
  ASSERT_EQ(mount(same_file_system.c_str(), bound.c_str(), nullptr, MS_BIND, nullptr), 0);
  mounted_.insert(mounted_.begin(), bound);
  locations_ = {bound, cache_, target_.parent_path()};
  EXPECT_EQ(replace(new_program_), "");
  EXPECT_EQ(tests::read_bytes(target_), new_program_);
  // The failed attempt in the bound directory must take its own backup directory away before the
  // next location is tried.
  EXPECT_EQ(tests::names_in(bound), std::vector<std::string>{});
  EXPECT_EQ(tests::names_in(target_.parent_path()), std::vector<std::string>{"Quillora.AppImage"});
}

}  // namespace
