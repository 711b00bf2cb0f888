// Speed of the in-place replacement of a 100 MiB program file, the road that the updater takes on
// every AppImage update (private directory, backup link, the new file written, synced and renamed
// over the target), against a plain copy of the same bytes into a new file in the same directory,
// alternating in one run. The replacement syncs the new program before it counts as installed, so
// the fair baseline is a copy that is synced too ("ratio_synced", goal: 1.5 or less); "ratio_plain"
// sets it against a copy left in the page cache.
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <stdexcept>

#include <benchmark/benchmark.h>

#include "bench/plugins/updater/signed_package.h"
#include "plugins/updater/install.h"

namespace {

namespace updater = quillora::plugins::updater;
using Clock = std::chrono::steady_clock;

constexpr std::size_t program_size = std::size_t{100} << 20;

struct Scratch {
  std::filesystem::path root;
  Scratch() {
    std::string pattern = (std::filesystem::temp_directory_path() / "quillora-replace-bench-XXXXXX").string();
    if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    root = pattern;
    std::filesystem::create_directories(root / "tmp");
    std::filesystem::create_directories(root / "apps");
  }
  ~Scratch() { std::filesystem::remove_all(root); }
};

void copy_into(const std::filesystem::path& path, std::span<const std::uint8_t> bytes, bool synced) {
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0755);
  if (fd < 0) throw std::runtime_error("open failed");
  for (std::size_t done = 0; done < bytes.size();) {
    const ssize_t written = write(fd, bytes.data() + done, bytes.size() - done);
    if (written <= 0) throw std::runtime_error("write failed");
    done += static_cast<std::size_t>(written);
  }
  if (synced && fsync(fd) != 0) throw std::runtime_error("fsync failed");
  close(fd);
}

void ReplaceProgramFileAgainstCopy(benchmark::State& state) {
  const Scratch scratch;
  const auto target = scratch.root / "apps" / "Quillora.AppImage";
  const auto copy = scratch.root / "apps" / "copy";
  const std::vector<std::filesystem::path> locations{scratch.root / "tmp"};
  const auto first = bench::sample_package(program_size);
  auto second = first;
  second[100] ^= 1;
  copy_into(target, first, true);

  Clock::duration replacing{}, synced{}, plain{};
  bool flip = false;
  for (auto _ : state) {
    const auto start = Clock::now();
    copy_into(copy, first, true);
    const auto copied = Clock::now();
    if (!updater::replace_program_file((flip = !flip) ? second : first, target, locations)) {
      state.SkipWithError("the replacement failed");
      break;
    }
    const auto replaced = Clock::now();
    copy_into(copy, first, false);
    plain += Clock::now() - replaced;
    replacing += replaced - copied;
    synced += copied - start;
  }
  const auto seconds = [](Clock::duration d) { return std::chrono::duration<double>(d).count(); };
  state.counters["replace_ms"] = 1e3 * seconds(replacing) / static_cast<double>(state.iterations());
  state.counters["synced_copy_ms"] = 1e3 * seconds(synced) / static_cast<double>(state.iterations());
  state.counters["plain_copy_ms"] = 1e3 * seconds(plain) / static_cast<double>(state.iterations());
  state.counters["ratio_synced"] = seconds(replacing) / seconds(synced);
  state.counters["ratio_plain"] = seconds(replacing) / seconds(plain);
}
BENCHMARK(ReplaceProgramFileAgainstCopy)->Unit(benchmark::kMillisecond)->Iterations(10);

}  // namespace

BENCHMARK_MAIN();
