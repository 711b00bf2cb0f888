// "plugin:path|...": base directories, and paths taken apart and put together as texts.
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "bridge/arguments.h"
#include "bridge/script_text.h"
#include "shell/application.h"
#include "shell/groups/base_directories.h"
#include "shell/groups/group_support.h"
#include "shell/groups/groups.h"
#include "shell/groups/path_text.h"
#include "shell/start_environment.h"

namespace quillora::shell {
namespace {

using nlohmann::json;

Result<BaseDirectory> directory_argument(const bridge::CommandInvocation& call) {
  auto value = bridge::required_argument(call, "directory");
  if (!value) return std::unexpected(value.error());
  if (!value->is_number_integer())
    return std::unexpected(bridge::argument_error(call, "directory", bridge::invalid_type(*value, "a base directory code")));
  const auto code = value->is_number_unsigned() || value->get<std::int64_t>() >= 0
                        ? base_directory_of_code(value->get<std::uint64_t>())
                        : std::nullopt;
  if (!code)
    return std::unexpected(bridge::argument_error(
        call, "directory", fmt::format("invalid value: integer `{}`, expected a base directory code from 1 to 23", value->dump())));
  return *code;
}

ProgramLocation program_location(Application& app, const std::string& executable) {
  return {executable, app.start_environment().appdir, QUILLORA_BUILD_DIRECTORY, app.context().package.name};
}

Result<Value> resolve_directory(Application& app, bridge::CommandInvocation& call) {
  auto directory = directory_argument(call);
  if (!directory) return std::unexpected(directory.error());
  auto path = bridge::optional_string_argument(call, "path");
  if (!path) return std::unexpected(path.error());
  const auto& executable = starting_executable_path();
  auto base = resolve_base_directory(*directory, app.config().application_id,
                                     program_location(app, executable ? *executable : std::string()));
  if (!base) return std::unexpected(base.error());
  return *path ? path_text::append(base->string(), **path) : base->string();
}

Result<std::string> current_directory() {
  std::string buffer(256, '\0');
  while (!getcwd(buffer.data(), buffer.size())) {
    if (errno != ERANGE) return fail("failed to read current dir: {}", std::strerror(errno));
    buffer.resize(buffer.size() * 2);
  }
  buffer.resize(std::strlen(buffer.c_str()));
  return buffer;
}

Result<Value> resolve(Application&, bridge::CommandInvocation& call) {
  auto paths = string_list_argument(call, "paths");
  if (!paths) return std::unexpected(paths.error());
  auto base = current_directory();
  if (!base) return std::unexpected(base.error());
  return path_text::resolve(*base, *paths);
}

Result<Value> normalize(Application&, bridge::CommandInvocation& call) {
  auto path = bridge::string_argument(call, "path");
  if (!path) return std::unexpected(path.error());
  return path_text::normalize(*path);
}

Result<Value> join(Application&, bridge::CommandInvocation& call) {
  auto paths = string_list_argument(call, "paths");
  if (!paths) return std::unexpected(paths.error());
  return path_text::join(*paths);
}

Result<Value> dirname(Application&, bridge::CommandInvocation& call) {
  auto path = bridge::string_argument(call, "path");
  if (!path) return std::unexpected(path.error());
  auto parent = path_text::parent(*path);
  if (!parent) return fail("path does not have a parent");
  return *parent;
}

Result<Value> extname(Application&, bridge::CommandInvocation& call) {
  auto path = bridge::string_argument(call, "path");
  if (!path) return std::unexpected(path.error());
  auto extension = path_text::extension(*path);
  if (!extension) return fail("path does not have an extension");
  return *extension;
}

Result<Value> basename(Application&, bridge::CommandInvocation& call) {
  auto path = bridge::string_argument(call, "path");
  if (!path) return std::unexpected(path.error());
  auto ext = bridge::optional_string_argument(call, "ext");
  if (!ext) return std::unexpected(ext.error());
  auto name = path_text::file_name(*path);
  if (!name) return fail("path does not have a basename");
  if (*ext && name->ends_with(**ext)) name->resize(name->size() - (*ext)->size());
  return *name;
}

Result<Value> is_absolute(Application&, bridge::CommandInvocation& call) {
  auto path = bridge::string_argument(call, "path");
  if (!path) return std::unexpected(path.error());
  return path_text::is_absolute(*path);
}

Result<Value> resolve_external_bin(Application&, bridge::CommandInvocation& call) {
  auto name = bridge::string_argument(call, "name");
  if (!name) return std::unexpected(name.error());
  const auto& executable = starting_executable_path();
  if (!executable) return std::unexpected(executable.error());
  auto result = path_text::append(std::filesystem::path(*executable).parent_path().string(), *name);
  if (path_text::extension(result) == "exe") {
    // The last name ends the text but for separators and "." after it: the text ends at its stem.
    const auto name = *path_text::file_name(result);
    result.resize(result.rfind(name) + name.size() - 4);
  }
  return result;
}

constexpr NamedCommand<SyncCommand> commands[] = {
    {"resolve_directory", resolve_directory},
    {"resolve", resolve},
    {"normalize", normalize},
    {"join", join},
    {"dirname", dirname},
    {"extname", extname},
    {"basename", basename},
    {"is_absolute", is_absolute},
    {"resolve_external_bin", resolve_external_bin},
};

}  // namespace

std::unique_ptr<bridge::CommandGroup> make_path_group(Application& app) {
  return std::make_unique<SyncGroup>("path", app, commands);
}

}  // namespace quillora::shell
