// Programs that the package-manager installation starts: always from an argument vector, found
// on PATH, never through a shell, with no descriptor of ours but the standard streams. What may
// hold a password (the output of a password dialog, the input of "sudo -S") lives in a
// `SecretBuffer`, which wipes its memory whenever it lets go of it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "plugins/updater/update_error.h"

namespace quillora::plugins::updater::detail {

// Bytes wiped when freed, also when the buffer grows; never copied.
class SecretBuffer {
 public:
  SecretBuffer() = default;
  SecretBuffer(SecretBuffer&& other) noexcept;
  SecretBuffer& operator=(SecretBuffer&& other) noexcept;
  ~SecretBuffer() { wipe(); }

  void append(std::string_view bytes);
  [[nodiscard]] std::string_view view() const { return {data_.get(), size_}; }
  [[nodiscard]] std::span<const std::uint8_t> bytes() const {
    return {reinterpret_cast<const std::uint8_t*>(data_.get()), size_};
  }
  void wipe();

 private:
  std::unique_ptr<char[]> data_;
  std::size_t size_ = 0;
  std::size_t capacity_ = 0;
};

// How a program ended: its exit status, or nothing when a signal ended it.
struct ProgramExit {
  std::optional<int> status;
  [[nodiscard]] bool succeeded() const { return status == 0; }
};

// Runs `argv` with the standard streams inherited and waits for it. Fails when it cannot start.
[[nodiscard]] UpdateResult<ProgramExit> run_inheriting(const std::vector<std::string>& argv);

// Runs `argv` with standard input on /dev/null, collects its standard output (standard error is
// read and dropped) and waits for it.
struct CollectedOutput {
  ProgramExit exit;
  SecretBuffer output;
};
[[nodiscard]] UpdateResult<CollectedOutput> run_collecting(const std::vector<std::string>& argv);

// Runs `argv` with its three standard streams piped: writes `input` to its standard input and
// closes it, drops what it writes, and waits for it. Fails when it cannot start or the input
// cannot be written.
[[nodiscard]] UpdateResult<ProgramExit> run_feeding(const std::vector<std::string>& argv, std::span<const std::uint8_t> input);

// `text` decoded as UTF-8 with each invalid sequence (maximal subpart) replaced by one U+FFFD,
// without the white space at either end.
[[nodiscard]] SecretBuffer trimmed_utf8(std::string_view text);

}  // namespace quillora::plugins::updater::detail
