#include "plugins/updater/install_support.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "standards/base/diagnostics.h"

namespace quillora::plugins::updater::detail {

std::string random_characters(std::size_t length) {
  static constexpr std::string_view alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  std::string text(length, '\0');
  for (auto& c : text) c = alphabet[arc4random_uniform(alphabet.size())];
  return text;
}

TemporaryDirectory& TemporaryDirectory::operator=(TemporaryDirectory&& other) noexcept {
  if (this != &other) {
    remove();
    path_ = std::exchange(other.path_, {});
  }
  return *this;
}

UpdateResult<TemporaryDirectory> TemporaryDirectory::create(const std::filesystem::path& location, std::string_view prefix) {
  for (;;) {
    auto path = location / fmt::format("{}{}", prefix, random_characters());
    if (mkdir(path.c_str(), 0700) == 0) return TemporaryDirectory(std::move(path));
    if (errno != EEXIST) return std::unexpected(os_error(errno));
  }
}

void TemporaryDirectory::remove() {
  if (path_.empty()) return;
  std::error_code error;
  std::filesystem::remove_all(path_, error);
  if (error) diagnostics::warn("failed to remove the temporary directory {}: {}", path_.string(), error.message());
  path_.clear();
}

UpdateResult<void> write_all(int fd, std::span<const std::uint8_t> data) {
  while (!data.empty()) {
    const ssize_t written = ::write(fd, data.data(), data.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      return std::unexpected(os_error(errno));
    }
    data = data.subspan(static_cast<std::size_t>(written));
  }
  return {};
}

}  // namespace quillora::plugins::updater::detail
