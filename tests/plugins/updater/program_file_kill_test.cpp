// The replacement of a 100 MiB program file killed at random moments: the target path must hold
// the whole old program or the whole new one every time, never a part or nothing.
#include <signal.h>
#include <sys/wait.h>
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <random>
#include <thread>

#include <gtest/gtest.h>

#include "plugins/updater/install.h"
#include "tests/plugins/updater/install_fixtures.h"

namespace {

namespace updater = quillora::plugins::updater;
using tests::Package;

constexpr std::size_t program_size = 100u << 20;

// The file's bytes, read in large blocks.
Package contents(const std::filesystem::path& path) {
  Package bytes;
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return bytes;
  bytes.resize(program_size + 1);
  std::size_t used = 0;
  for (ssize_t read; (read = ::read(fd, bytes.data() + used, bytes.size() - used)) > 0;) {
    used += static_cast<std::size_t>(read);
    if (used == bytes.size()) bytes.resize(bytes.size() * 2);
  }
  close(fd);
  bytes.resize(used);
  return bytes;
}

TEST(ProgramFileKilled, TargetHoldsAWholeProgramAtEveryMoment) {
  tests::ScratchDirectory scratch;
  const auto temporary = scratch.make("tmp");
  const auto apps = scratch.make("apps");
  const auto target = apps / "Quillora.AppImage";
  const Package first = tests::elf_bytes(program_size, 0xA1);
  const Package second = tests::elf_bytes(program_size, 0xB2);
  tests::write_bytes(target, first, 0755);
  const std::vector<std::filesystem::path> locations{temporary};

  const auto start_replacing = [&](const Package& package) {
    const pid_t pid = fork();
    if (pid == 0) _exit(updater::replace_program_file(package, target, locations) ? 0 : 1);
    return pid;
  };
  const auto wait = [](pid_t pid) {
    int status = 0;
    waitpid(pid, &status, 0);
    return status;
  };

  // One whole run tells how long the road takes here.
  const auto started = std::chrono::steady_clock::now();
  ASSERT_EQ(wait(start_replacing(second)), 0);
  const auto duration = std::chrono::steady_clock::now() - started;
  ASSERT_EQ(contents(target), second);

  std::mt19937_64 random(std::random_device{}());
  std::uniform_int_distribution<std::int64_t> moment(0, std::chrono::duration_cast<std::chrono::microseconds>(duration).count());
  const Package* current = &second;
  int old_kept = 0;
  int new_found = 0;
  for (int round = 0; round < 20; ++round) {
    const Package* next = current == &first ? &second : &first;
    const pid_t pid = start_replacing(*next);
    std::this_thread::sleep_for(std::chrono::microseconds(moment(random)));
    kill(pid, SIGKILL);
    wait(pid);

    const Package found = contents(target);
    const bool is_old = found == *current;
    const bool is_new = !is_old && found == *next;
    ASSERT_TRUE(is_old || is_new) << "round " << round << ": the target holds " << found.size() << " other bytes";
    EXPECT_EQ(tests::mode_of(target), 0755u);
    (is_old ? old_kept : new_found)++;
    if (is_new) current = next;

    // What a killed run leaves behind: its private directory and, before the rename, its new file.
    for (const auto& name : tests::names_in(temporary)) std::filesystem::remove_all(temporary / name);
    for (const auto& name : tests::names_in(apps))
      if (name != target.filename()) std::filesystem::remove(apps / name);
  }
  std::printf("killed 20 times: the old program stayed %d times, the new one was in place %d times\n", old_kept,
              new_found);
}

}  // namespace
