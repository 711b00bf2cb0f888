/*
 * Drives the external minisign program in child processes, so that tests get genuine keys and
 * signatures. The constructor makes a directory, has a key pair generated in it and keeps the
 * public key's text; each signing writes the data there, runs the program on it and reads the
 * signature file back. The destructor deletes the directory with the secret key in it.
 */
#include "tests/standards/minisign/minisign_tool.h"

#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include "tests/support/child_process.h"

namespace tests {
namespace {

// The minisign program on PATH.
std::string minisign_program() {
  const char* path = std::getenv("PATH");
  std::string_view rest = path ? path : "/usr/bin:/bin";
  // For "/a:/b" the first pass tries /a/minisign and leaves "/b"; the second finds no colon, takes
  // the whole rest and is the last.
  while (!rest.empty()) {
    const auto colon = rest.find(':');
    const auto candidate = std::filesystem::path(rest.substr(0, colon)) / "minisign";
    if (access(candidate.c_str(), X_OK) == 0) return candidate.string();
    if (colon == std::string_view::npos) break;
    rest.remove_prefix(colon + 1);
  }
  throw std::runtime_error("minisign is not installed");
}

void run_minisign(const std::filesystem::path& home, std::vector<std::string> arguments) {
  // The program's path goes first, as the child's own argument zero.
  arguments.insert(arguments.begin(), minisign_program());
  const auto out = run_child(arguments, {{"HOME", home.string()}});
  if (out.status != 0) throw std::runtime_error("minisign failed: " + out.out + out.err);
}

}  // namespace

std::string read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path.string());
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The result only views the text, so the text must outlive it.
std::span<const std::uint8_t> as_bytes(std::string_view text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

MinisignTool::MinisignTool() {
  // mkdtemp replaces the X's in place, so the pattern has to be a writable string, and it holds
  // the real name afterwards.
  std::string pattern = (std::filesystem::temp_directory_path() / "quillora-minisign-XXXXXX").string();
  if (!mkdtemp(pattern.data())) throw std::runtime_error("cannot make a temporary directory");
  directory_ = pattern;
  run_minisign(directory_, {"-G", "-W", "-p", (directory_ / "key.pub").string(), "-s",
                            (directory_ / "key.sec").string()});
  public_key_file_ = read_file(directory_ / "key.pub");
}

MinisignTool::~MinisignTool() {
  // With an error code, a failed removal is reported there and not thrown out of the destructor.
  std::error_code ignored;
  std::filesystem::remove_all(directory_, ignored);
}

std::string MinisignTool::sign(std::span<const std::uint8_t> data, std::string_view trusted_comment,
                               MinisignMode mode) const {
  const auto package = directory_ / "package";
  const auto signature = directory_ / "package.sig";
  {
    // The stream lives in a block of its own: its end flushes and closes the file before minisign
    // reads it.
    std::ofstream out(package, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
  }
  std::vector<std::string> arguments = {"-S", "-s", (directory_ / "key.sec").string(), "-m", package.string(),
                                        "-x", signature.string(), "-t", std::string(trusted_comment)};
  if (mode == MinisignMode::legacy) arguments.push_back("-l");
  run_minisign(directory_, arguments);
  return read_file(signature);
}

}  // namespace tests
