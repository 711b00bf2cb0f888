#include "tests/plugins/updater/install_fixtures.h"

#include <archive.h>
#include <archive_entry.h>
#include <stdlib.h>

#include <algorithm>
#include <fstream>
#include <stdexcept>

namespace tests {

ScratchDirectory::ScratchDirectory() {
  std::string pattern = (std::filesystem::temp_directory_path() / "quillora-install-XXXXXX").string();
  if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
  path_ = pattern;
}

ScratchDirectory::~ScratchDirectory() {
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

std::filesystem::path ScratchDirectory::make(std::string_view name) const {
  auto path = path_ / name;
  std::filesystem::create_directories(path);
  return path;
}

Package read_bytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return Package(std::istreambuf_iterator<char>(in), {});
}

Package elf_bytes(std::size_t size, std::uint8_t fill) {
  Package bytes(std::max<std::size_t>(size, 64), fill);
  const std::uint8_t header[] = {0x7F, 'E', 'L', 'F', 2, 1, 1, 0};
  std::copy(std::begin(header), std::end(header), bytes.begin());
  return bytes;
}

Package tar_gz(const std::vector<ArchiveEntry>& entries) {
  archive* writer = archive_write_new();
  archive_write_add_filter_gzip(writer);
  archive_write_set_format_pax_restricted(writer);
  std::size_t capacity = 1 << 16;
  for (const auto& entry : entries) capacity += entry.data.size() * 2 + 4096;
  Package out(capacity);
  std::size_t used = 0;
  if (archive_write_open_memory(writer, out.data(), out.size(), &used) != ARCHIVE_OK)
    throw std::runtime_error("archive_write_open_memory failed");
  for (const auto& entry : entries) {
    archive_entry* header = archive_entry_new();
    archive_entry_set_pathname(header, entry.path.c_str());
    archive_entry_set_filetype(header, entry.directory ? AE_IFDIR : AE_IFREG);
    archive_entry_set_perm(header, entry.mode);
    archive_entry_set_size(header, entry.directory ? 0 : static_cast<la_int64_t>(entry.data.size()));
    archive_write_header(writer, header);
    if (!entry.directory) archive_write_data(writer, entry.data.data(), entry.data.size());
    archive_entry_free(header);
  }
  archive_write_close(writer);
  archive_write_free(writer);
  out.resize(used);
  return out;
}

void write_bytes(const std::filesystem::path& path, const Package& bytes, mode_t mode) {
  {
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  }
  std::filesystem::permissions(path, static_cast<std::filesystem::perms>(mode));
}

mode_t mode_of(const std::filesystem::path& path) {
  struct stat status {};
  if (stat(path.c_str(), &status) != 0) return 0;
  return status.st_mode & 07777;
}

std::vector<std::string> names_in(const std::filesystem::path& directory) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(directory)) names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace tests
