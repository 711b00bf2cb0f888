// What the built-in groups share: a table of commands by name, answering a call with a
// command's result, the typed arguments the groups read beyond the bridge's own, and the shell
// web view behind a call.
//
//   constexpr NamedCommand<SyncCommand> commands[] = {{"version", version}, {"name", name}};
//   if (auto command = find_command(commands, call.command)) answer(call, command(app, call));
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "bridge/ports.h"
#include "standards/base/result.h"

namespace quillora::shell {

class Application;
class WebView;

template <typename Command>
struct NamedCommand {
  std::string_view name;
  Command command;
};

// The command of that name in `table`, or null.
template <typename Command>
[[nodiscard]] Command find_command(std::span<const NamedCommand<Command>> table, std::string_view name) {
  for (const auto& entry : table)
    if (entry.name == name) return entry.command;
  return nullptr;
}

// A command's result: JSON whose object members keep the order they were written in.
using Value = nlohmann::ordered_json;

// A command that runs where the call is dispatched and gives its result.
using SyncCommand = Result<Value> (*)(Application&, bridge::CommandInvocation&);

// Answers `call` with the JSON result, or with the error's text.
void answer(bridge::CommandInvocation& call, const Result<Value>& result);

// A command group whose commands run where the call is dispatched.
class SyncGroup final : public bridge::CommandGroup {
 public:
  SyncGroup(std::string_view name, Application& app, std::span<const NamedCommand<SyncCommand>> commands)
      : name_(name), app_(app), commands_(commands) {}
  [[nodiscard]] std::string_view name() const override { return name_; }
  [[nodiscard]] bool handle(bridge::CommandInvocation& call) override;

 private:
  std::string_view name_;
  Application& app_;
  std::span<const NamedCommand<SyncCommand>> commands_;
};

// The shell web view the call came from; null for a web view of another kind.
[[nodiscard]] WebView* calling_web_view(const bridge::CommandInvocation& call);

// Arguments: a list of texts; a list of byte values.
[[nodiscard]] Result<std::vector<std::string>> string_list_argument(const bridge::CommandInvocation& call,
                                                                    std::string_view name);
[[nodiscard]] Result<std::vector<std::uint8_t>> byte_list_argument(const bridge::CommandInvocation& call,
                                                                   std::string_view name);

}  // namespace quillora::shell
