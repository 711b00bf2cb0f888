// The plug-in interface: a named part of the running application with an optional one-time
// initialisation that reads its entry of the plug-in settings, an optional command group serving
// "plugin:<name>|<command>", an optional page script and an optional hook on the loop's events.
//
//   class Process final : public shell::Plugin {
//    public:
//     Process() : Plugin("process") {}
//    protected:
//     bool has_initialization() const override { return true; }
//     Result<void> read_settings(const nlohmann::json& entry) override { return expect_null(entry); }
//   };
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include <nlohmann/json.hpp>

#include "standards/base/result.h"

namespace quillora::bridge {
class CommandGroup;
}

namespace quillora::shell {

class Application;

// The name of a JSON value's type in settings readers' messages ("an object", "a string", ...).
[[nodiscard]] std::string_view describe_json_type(const nlohmann::json& value);

// An event of the event loop, offered to the plug-ins' event hooks in their list order.
struct RunEvent {
  enum class Kind { ready, exit_requested, exit };
  Kind kind;
  std::optional<int> exit_code;  // of an exit request
};

class Plugin {
 public:
  explicit Plugin(std::string name) : name_(std::move(name)) {}
  virtual ~Plugin() = default;
  Plugin(const Plugin&) = delete;
  Plugin& operator=(const Plugin&) = delete;

  // The plug-in's name, in kebab case ("deep-link"); also the name of its command group.
  [[nodiscard]] const std::string& name() const { return name_; }

  // The group that serves the plug-in's page commands, or none.
  [[nodiscard]] virtual bridge::CommandGroup* command_group() { return nullptr; }
  // A script injected into every page of the main frame, or none.
  [[nodiscard]] virtual std::optional<std::string> page_script() const { return std::nullopt; }
  // Sees each event of the event loop; may prevent an exit request by returning false.
  virtual bool on_event(Application&, const RunEvent&) { return true; }

  // Initialises the plug-in with the application and its settings entry (JSON null when absent):
  // remembers the application and, the first time only, reads the entry and runs the
  // initialisation step. An entry that does not read gives "Error deserializing
  // 'plugins.{}' within your Velto configuration: {}"; an error of the step gives its own text.
  [[nodiscard]] Result<void> initialize(Application& app, const nlohmann::json& entry);

  // The application that initialised the plug-in, or null before that.
  [[nodiscard]] Application* application() const { return application_; }

 protected:
  // Whether the plug-in has an initialisation step; one without reads nothing and succeeds.
  [[nodiscard]] virtual bool has_initialization() const { return false; }
  // Reads the settings entry into the plug-in's settings; the error is the JSON reader's message.
  [[nodiscard]] virtual Result<void> read_settings(const nlohmann::json& entry) { return expect_null(entry); }
  // The initialisation step proper, after the settings were read.
  [[nodiscard]] virtual Result<void> set_up(Application&) { return {}; }

  // The reading of a plug-in without settings: only JSON null is accepted.
  [[nodiscard]] static Result<void> expect_null(const nlohmann::json& entry);

  // The reading of a plug-in with settings: `reader` turns the entry into them, kept in `settings`.
  template <typename Reader, typename Settings>
  [[nodiscard]] static Result<void> store_settings(const nlohmann::json& entry, Reader reader, Settings& settings) {
    auto read = reader(entry);
    if (!read) return std::unexpected(std::move(read).error());
    settings = std::move(*read);
    return {};
  }

 private:
  std::string name_;
  Application* application_ = nullptr;
  bool initialized_ = false;
};

}  // namespace quillora::shell
