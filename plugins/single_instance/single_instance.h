// The single-instance guard, the plug-in "single-instance": one instance runs per session. The
// first owns a well-known name on the session bus and serves "ExecuteCallback" there; a second
// launch finds the name owned, hands its arguments and working directory to the first and ends
// with status 0 without a window. Without a reachable session bus every launch runs as a first
// instance. It has no settings: its entry must be absent or null.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "shell/plugin.h"
#include "standards/base/result.h"

namespace quillora::plugins::single_instance {

// Runs in the first instance, on the session-bus connection's own thread, when a second launch
// hands over its arguments (the program path first) and its working directory. Calls are served
// one after another.
using Handler =
    std::function<void(shell::Application& app, std::vector<std::string> arguments, std::string working_directory)>;

// The interface the first instance serves, as its introspection data.
inline constexpr std::string_view interface_name = "org.SingleInstance.DBus";
inline constexpr std::string_view method_name = "ExecuteCallback";
inline constexpr std::string_view interface_xml =
    "<interface name=\"org.SingleInstance.DBus\">\n"
    "  <method name=\"ExecuteCallback\">\n"
    "    <arg name=\"argv\" type=\"as\" direction=\"in\"/>\n"
    "    <arg name=\"cwd\" type=\"s\" direction=\"in\"/>\n"
    "  </method>\n"
    "</interface>\n";

// The bus name: `base` followed by ".SingleInstance" (com.quillora.app.SingleInstance).
[[nodiscard]] std::string bus_name(std::string_view base);
// The object path of a bus name: "." becomes "/", "-" becomes "_", and a "/" goes in front
// (/com/quillora/app/SingleInstance).
[[nodiscard]] std::string object_path(std::string_view bus_name);

// The session bus's address: "DBUS_SESSION_BUS_ADDRESS" when it is set and valid UTF-8, else the
// "bus" socket of the runtime directory ("XDG_RUNTIME_DIR", else /run/user/<effective uid>).
[[nodiscard]] std::string session_bus_address();

// The guard, calling `handler` for each second launch; `base_name` replaces the application's
// identifier in the bus name.
[[nodiscard]] std::unique_ptr<shell::Plugin> init_single_instance(Handler handler,
                                                                  std::optional<std::string> base_name = std::nullopt);

}  // namespace quillora::plugins::single_instance
