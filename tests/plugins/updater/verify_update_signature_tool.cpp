// verify-update-signature PUBKEY_BASE64_FILE SIGNATURE_BASE64_FILE PACKAGE_FILE OFFERED_VERSION
//                         [--require-signed-version]
//
// Checks a package as the updater does: prints "ok" and exits 0, or prints the updater's error text
// on one line and exits 1. The two Base64 files hold the texts of the "pubkey" setting and of the
// manifest's "signature"; a line end after the text is ignored. The package is mapped, not read, so
// it is hashed in place. Wrong arguments or unreadable files: a message on standard error, exit 2.
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <iostream>
#include <iterator>
#include <optional>
#include <span>
#include <string>

#include "plugins/updater/signature.h"

namespace {

std::optional<std::string> read_text(const char* path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
  return text;
}

// A read-only mapping of a whole file.
class MappedFile {
 public:
  explicit MappedFile(const char* path) {
    const int fd = open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return;
    struct stat info;
    if (fstat(fd, &info) == 0) {
      size_ = static_cast<std::size_t>(info.st_size);
      opened_ = true;
      if (size_ > 0) {
        data_ = mmap(nullptr, size_, PROT_READ, MAP_PRIVATE, fd, 0);
        if (data_ == MAP_FAILED) {
          data_ = nullptr;
          opened_ = false;
        }
      }
    }
    close(fd);
  }
  ~MappedFile() {
    if (data_) munmap(data_, size_);
  }
  MappedFile(const MappedFile&) = delete;
  MappedFile& operator=(const MappedFile&) = delete;

  [[nodiscard]] bool opened() const { return opened_; }
  [[nodiscard]] std::span<const std::uint8_t> bytes() const {
    return {static_cast<const std::uint8_t*>(data_), data_ ? size_ : 0};
  }

 private:
  void* data_ = nullptr;
  std::size_t size_ = 0;
  bool opened_ = false;
};

int usage() {
  std::cerr << "usage: verify-update-signature PUBKEY_BASE64_FILE SIGNATURE_BASE64_FILE PACKAGE_FILE "
               "OFFERED_VERSION [--require-signed-version]\n";
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  using quillora::plugins::updater::RequireSignedVersion;
  if (argc != 5 && argc != 6) return usage();
  auto require = RequireSignedVersion::no;
  if (argc == 6) {
    if (std::strcmp(argv[5], "--require-signed-version") != 0) return usage();
    require = RequireSignedVersion::yes;
  }
  const auto public_key = read_text(argv[1]);
  const auto signature = read_text(argv[2]);
  const MappedFile package(argv[3]);
  for (const auto& [ok, path] : {std::pair{public_key.has_value(), argv[1]}, std::pair{signature.has_value(), argv[2]},
                                 std::pair{package.opened(), argv[3]}}) {
    if (!ok) {
      std::cerr << "verify-update-signature: cannot read " << path << "\n";
      return 2;
    }
  }

  const auto verified =
      quillora::plugins::updater::verify_update_signature(package.bytes(), *public_key, *signature, argv[4], require);
  std::cout << (verified ? std::string("ok") : verified.error().message) << "\n";
  return verified ? 0 : 1;
}
