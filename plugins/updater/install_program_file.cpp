// The in-place replacement of the program file. The old program stays at the target path, whole,
// until one rename puts the whole new one there: the new file is written and synced beside the
// target under a temporary name first. A crash at any moment therefore leaves a program that
// starts. The backup of the old program is a hard link in a private directory on the target's
// device (where the file can have one), removed with that directory at the end.
#include <archive.h>
#include <archive_entry.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <memory>

#include "plugins/updater/install.h"
#include "plugins/updater/install_support.h"
#include "standards/base/diagnostics.h"

namespace quillora::plugins::updater {
namespace {

using detail::os_error;

constexpr std::string_view directory_prefix = "velto_current_app";
constexpr std::string_view backup_name = "current_app.AppImage";
constexpr std::string_view program_extension = ".AppImage";
constexpr mode_t permission_bits = 0777;  // without set-user-ID, set-group-ID and sticky

// A link() failure that says this file cannot have a second name here, rather than that the
// directory or the device is at fault.
bool makes_no_link(int error) {
  return error == EPERM || error == EMLINK || error == EOPNOTSUPP || error == ENOSYS;
}

UpdateResult<void> step(const ReplacementFaults& faults, ReplacementStep which) {
  if (const auto failed = faults ? faults(which) : std::error_code(); failed) return std::unexpected(UpdateError::io(failed));
  return {};
}

// The new program file, beside the target under a temporary name until it is renamed over it;
// removed when let go before that.
class NewProgramFile {
 public:
  NewProgramFile(const NewProgramFile&) = delete;
  NewProgramFile& operator=(const NewProgramFile&) = delete;
  ~NewProgramFile() {
    if (fd_ >= 0) close(fd_);
    if (!path_.empty()) unlink(path_.c_str());
  }

  [[nodiscard]] static UpdateResult<std::unique_ptr<NewProgramFile>> create(const std::filesystem::path& target) {
    for (;;) {
      auto path = target.parent_path() /
                  fmt::format(".{}.velto_new_{}", target.filename().string(), detail::random_characters());
      const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
      if (fd >= 0) return std::unique_ptr<NewProgramFile>(new NewProgramFile(std::move(path), fd));
      if (errno != EEXIST) return std::unexpected(os_error(errno));
    }
  }

  [[nodiscard]] int fd() const { return fd_; }

  // Gives the file `mode`, syncs it and renames it over `target`, then syncs the directory.
  [[nodiscard]] UpdateResult<void> put_in_place(const std::filesystem::path& target, mode_t mode,
                                          const ReplacementFaults& faults) {
    if (auto failed = step(faults, ReplacementStep::set_mode); !failed) return failed;
    if (fchmod(fd_, mode) != 0) return std::unexpected(os_error(errno));
    if (fsync(fd_) != 0) return std::unexpected(os_error(errno));
    const int closed = close(std::exchange(fd_, -1));
    if (closed != 0) return std::unexpected(os_error(errno));
    if (auto failed = step(faults, ReplacementStep::rename_into_place); !failed) return failed;
    if (rename(path_.c_str(), target.c_str()) != 0) return std::unexpected(os_error(errno));
    path_.clear();
    sync_directory(target.parent_path());
    return {};
  }

 private:
  NewProgramFile(std::filesystem::path path, int fd) : path_(std::move(path)), fd_(fd) {}

  static void sync_directory(const std::filesystem::path& directory) {
    const int fd = open(directory.empty() ? "." : directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0 || fsync(fd) != 0) diagnostics::warn("could not sync {} after the update", directory.string());
    if (fd >= 0) close(fd);
  }

  std::filesystem::path path_;
  int fd_;
};

// An ELF package: the program itself, given the old program's mode.
UpdateResult<void> write_program(PackageBytes package, const std::filesystem::path& target, mode_t mode,
                           const ReplacementFaults& faults) {
  auto file = NewProgramFile::create(target);
  if (!file) return std::unexpected(file.error());
  if (auto failed = step(faults, ReplacementStep::write); !failed) return failed;
  if (auto written = detail::write_all((*file)->fd(), package); !written) return written;
  return (*file)->put_in_place(target, mode, faults);
}

struct ArchiveDeleter {
  void operator()(archive* a) const { archive_read_free(a); }
};

UpdateError archive_failure(archive* a) {
  const char* text = archive_error_string(a);
  if (archive_errno(a) > 0 && !text) return os_error(archive_errno(a));
  return UpdateError::io(text ? text : "the archive could not be read");
}

// Copies the data of the archive's current entry into `fd`, holes included.
UpdateResult<void> copy_entry_data(archive* a, int fd, const ReplacementFaults& faults) {
  const void* block = nullptr;
  std::size_t size = 0;
  la_int64_t offset = 0;
  la_int64_t end = 0;
  bool first = true;
  for (;;) {
    const int read = archive_read_data_block(a, &block, &size, &offset);
    if (read == ARCHIVE_EOF) break;
    if (read < ARCHIVE_WARN) return std::unexpected(archive_failure(a));
    if (std::exchange(first, false)) {
      if (auto failed = step(faults, ReplacementStep::write); !failed) return failed;
    }
    if (lseek(fd, offset, SEEK_SET) < 0) return std::unexpected(os_error(errno));
    if (auto written = detail::write_all(fd, {static_cast<const std::uint8_t*>(block), size}); !written) return written;
    end = offset + static_cast<la_int64_t>(size);
  }
  if (first) {
    if (auto failed = step(faults, ReplacementStep::write); !failed) return failed;
  }
  if (end > 0 && ftruncate(fd, end) != 0) return std::unexpected(os_error(errno));
  return {};
}

// A gzip package: a tar archive whose first regular file named "*.AppImage" is the program, given
// the permission bits that the archive records for it. Entries that cannot be read are skipped.
UpdateResult<void> unpack_program(PackageBytes package, const std::filesystem::path& target, const ReplacementFaults& faults) {
  std::unique_ptr<archive, ArchiveDeleter> reader(archive_read_new());
  if (!reader) return std::unexpected(os_error(ENOMEM));
  archive_read_support_filter_gzip(reader.get());
  archive_read_support_format_tar(reader.get());
  if (archive_read_open_memory(reader.get(), package.data(), package.size()) == ARCHIVE_OK) {
    archive_entry* entry = nullptr;
    for (int read; (read = archive_read_next_header(reader.get(), &entry)) != ARCHIVE_EOF && read != ARCHIVE_FATAL;) {
      if (read < ARCHIVE_WARN) continue;
      const char* path = archive_entry_pathname(entry);
      if (!path || archive_entry_filetype(entry) != AE_IFREG || archive_entry_hardlink(entry)) continue;
      if (std::filesystem::path(path).extension() != program_extension) continue;

      if (auto failed = step(faults, ReplacementStep::unpack); !failed) return failed;
      auto file = NewProgramFile::create(target);
      if (!file) return std::unexpected(file.error());
      if (auto copied = copy_entry_data(reader.get(), (*file)->fd(), faults); !copied) return copied;
      return (*file)->put_in_place(target, archive_entry_perm(entry) & permission_bits, faults);
    }
  }
  return std::unexpected(UpdateError::no_program_in_archive());
}

}  // namespace

UpdateResult<void> replace_program_file(PackageBytes package, const std::filesystem::path& target,
                                  std::span<const std::filesystem::path> locations, const ReplacementFaults& faults) {
  struct stat target_status {};
  if (stat(target.c_str(), &target_status) != 0) return std::unexpected(os_error(errno));
  const bool compressed = is_gzip_stream(package);
  if (!compressed && !is_elf_file(package)) {
    diagnostics::error("the update package is neither a gzip stream nor an ELF file");
    return std::unexpected(UpdateError::not_a_package());
  }

  for (const auto& location : locations) {
    auto directory = detail::TemporaryDirectory::create(location, directory_prefix);
    if (!directory) continue;
    struct stat directory_status {};
    if (stat(directory->path().c_str(), &directory_status) != 0 || directory_status.st_dev != target_status.st_dev)
      continue;
    if (chmod(directory->path().c_str(), 0700) != 0) return std::unexpected(os_error(errno));
    if (stat(target.c_str(), &target_status) != 0) return std::unexpected(os_error(errno));
    const mode_t mode = target_status.st_mode & 07777;

    // The backup; the old program stays where it is until the new one replaces it. Where no link
    // can be made to this file (one of another owner under protected hard links, a file system
    // without hard links), there is none: the old program never moves, so nothing needs it.
    if (link(target.c_str(), (directory->path() / backup_name).c_str()) != 0) {
      if (errno == EXDEV) continue;
      if (!makes_no_link(errno)) return std::unexpected(os_error(errno));
    }
    return compressed ? unpack_program(package, target, faults) : write_program(package, target, mode, faults);
  }
  return std::unexpected(UpdateError::temporary_directory_elsewhere());
}

}  // namespace quillora::plugins::updater
