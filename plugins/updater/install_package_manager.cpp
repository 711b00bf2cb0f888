// The deb and rpm installation: the package manager runs with the privileges that pkexec or sudo
// give it. The password that sudo may need is asked by a desktop dialog and handed to sudo on its
// standard input only: never logged, never in an argument or the environment, wiped after use.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "plugins/updater/install.h"
#include "plugins/updater/install_programs.h"
#include "plugins/updater/install_support.h"

namespace quillora::plugins::updater {
namespace {

using detail::os_error;
using detail::SecretBuffer;

constexpr std::string_view password_prompt = "Enter your password to install the update:";

struct WrittenPackage {
  detail::TemporaryDirectory directory;
  std::filesystem::path file;
};

UpdateResult<void> write_file(const std::filesystem::path& path, PackageBytes package) {
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
  if (fd < 0) return std::unexpected(os_error(errno));
  auto written = detail::write_all(fd, package);
  if (close(fd) != 0 && written) return std::unexpected(os_error(errno));
  return written;
}

UpdateResult<WrittenPackage> write_package(PackageBytes package, std::string_view extension,
                                     std::span<const std::filesystem::path> locations) {
  const std::string prefix = fmt::format("velto_{}_update", extension);
  for (const auto& location : locations) {
    auto directory = detail::TemporaryDirectory::create(location, prefix);
    if (!directory) continue;
    auto file = directory->path() / fmt::format("package.{}", extension);
    if (!write_file(file, package)) continue;  // the directory goes with what was written
    return WrittenPackage{std::move(*directory), std::move(file)};
  }
  return std::unexpected(UpdateError::no_temporary_directory());
}

// The password that zenity, else kdialog, gives; nothing when neither runs and succeeds.
std::optional<SecretBuffer> ask_password() {
  const std::vector<std::vector<std::string>> dialogs = {
      {"zenity", "--password", "--title=Authentication Required", fmt::format("--text={}", password_prompt)},
      {"kdialog", "--password", std::string(password_prompt)},
  };
  for (const auto& dialog : dialogs) {
    auto answered = detail::run_collecting(dialog);
    if (answered && answered->exit.succeeded()) return detail::trimmed_utf8(answered->output.view());
  }
  return std::nullopt;
}

}  // namespace

UpdateResult<void> install_with_package_manager(PackageBytes package, const PackageManager& manager,
                                          std::span<const std::filesystem::path> locations) {
  auto written = write_package(package, manager.extension, locations);
  if (!written) return std::unexpected(written.error());
  const std::vector<std::string> install{std::string(manager.command), std::string(manager.option),
                                         written->file.string()};
  const auto with = [&](std::initializer_list<std::string> before) {
    std::vector<std::string> argv(before);
    argv.insert(argv.end(), install.begin(), install.end());
    return argv;
  };

  if (auto elevated = detail::run_inheriting(with({"pkexec"})); elevated && elevated->succeeded()) return {};

  if (auto password = ask_password()) {
    password->append("\n");
    auto fed = detail::run_feeding(with({"sudo", "-S"}), password->bytes());
    password->wipe();
    if (!fed) return std::unexpected(fed.error());
    if (fed->succeeded()) return {};
  }

  auto plain = detail::run_inheriting(with({"sudo"}));
  if (!plain) return std::unexpected(plain.error());
  if (!plain->succeeded()) return std::unexpected(UpdateError::package_manager_failed());
  return {};
}

}  // namespace quillora::plugins::updater
