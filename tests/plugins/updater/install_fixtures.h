// Files for installation tests: a private directory removed at the end, packages in their three
// forms (a plain ELF program, a gzip-compressed tar archive made with libarchive, deb and rpm
// headers), and reading a file back with its mode.
#pragma once

#include <sys/stat.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace tests {

using Package = std::vector<std::uint8_t>;

class ScratchDirectory {
 public:
  ScratchDirectory();
  ~ScratchDirectory();
  ScratchDirectory(const ScratchDirectory&) = delete;
  ScratchDirectory& operator=(const ScratchDirectory&) = delete;
  [[nodiscard]] const std::filesystem::path& path() const { return path_; }
  // A subdirectory, created.
  [[nodiscard]] std::filesystem::path make(std::string_view name) const;

 private:
  std::filesystem::path path_;
};

// The bytes of an ELF program: the real executable at `path`, or `size` bytes after an ELF header
// whose body repeats `fill`.
[[nodiscard]] Package read_bytes(const std::filesystem::path& path);
[[nodiscard]] Package elf_bytes(std::size_t size, std::uint8_t fill);

struct ArchiveEntry {
  std::string path;
  Package data;
  mode_t mode = 0755;
  bool directory = false;
};
// A gzip-compressed tar archive holding `entries` in order.
[[nodiscard]] Package tar_gz(const std::vector<ArchiveEntry>& entries);

void write_bytes(const std::filesystem::path& path, const Package& bytes, mode_t mode);
[[nodiscard]] mode_t mode_of(const std::filesystem::path& path);

// The names in `directory`, sorted.
[[nodiscard]] std::vector<std::string> names_in(const std::filesystem::path& directory);

}  // namespace tests
