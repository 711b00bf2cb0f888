// The real minisign program, driven by tests: a key pair without a password in a temporary
// directory of its own (removed at the end), and signatures made with it. HOME points into that
// directory while minisign runs, so nothing of the user's is read or written.
//
//   tests::MinisignTool minisign;
//   const std::string signature = minisign.sign(package, "timestamp:1\tversion:1.2.0");
#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tests {

enum class MinisignMode {
  prehashed,  // the default: "ED", Ed25519 over the BLAKE2b-512 digest
  legacy,     // minisign -l: "Ed", Ed25519 over the data itself
};

class MinisignTool {
 public:
  MinisignTool();
  ~MinisignTool();
  MinisignTool(const MinisignTool&) = delete;
  MinisignTool& operator=(const MinisignTool&) = delete;

  // The text of the public-key file.
  [[nodiscard]] const std::string& public_key_file() const { return public_key_file_; }

  // Signs `data` and gives the text of the signature file.
  [[nodiscard]] std::string sign(std::span<const std::uint8_t> data, std::string_view trusted_comment,
                                 MinisignMode mode = MinisignMode::prehashed) const;

 private:
  std::filesystem::path directory_;
  std::string public_key_file_;
};

std::string read_file(const std::filesystem::path& path);
std::span<const std::uint8_t> as_bytes(std::string_view text);

}  // namespace tests
