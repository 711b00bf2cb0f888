// What the two installation roads share: the I/O failure of an error number, the random part of
// their temporary names, and a directory of their own that is removed with what it holds when
// they end.
#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>

#include "plugins/updater/update_error.h"

namespace quillora::plugins::updater::detail {

// The I/O failure of the error number `code` (errno).
[[nodiscard]] inline UpdateError os_error(int code) { return UpdateError::io(std::error_code(code, std::system_category())); }

// `length` random letters and digits.
[[nodiscard]] std::string random_characters(std::size_t length = 6);

// A directory that this installation made; removed, with everything in it, when let go.
class TemporaryDirectory {
 public:
  TemporaryDirectory() = default;
  explicit TemporaryDirectory(std::filesystem::path path) : path_(std::move(path)) {}
  TemporaryDirectory(TemporaryDirectory&& other) noexcept : path_(std::exchange(other.path_, {})) {}
  TemporaryDirectory& operator=(TemporaryDirectory&& other) noexcept;
  ~TemporaryDirectory() { remove(); }

  // Makes "<prefix><6 random characters>" in `location`, private from the start (mode 0700,
  // whatever the umask): no other user can put or swap a file in it.
  [[nodiscard]] static UpdateResult<TemporaryDirectory> create(const std::filesystem::path& location,
                                                         std::string_view prefix);

  [[nodiscard]] const std::filesystem::path& path() const { return path_; }
  void remove();

 private:
  std::filesystem::path path_;
};

// Writes all of `data` to the file descriptor `fd` at its current offset.
[[nodiscard]] UpdateResult<void> write_all(int fd, std::span<const std::uint8_t> data);

}  // namespace quillora::plugins::updater::detail
