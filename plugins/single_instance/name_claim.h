// The single-instance guard's part on the session bus, which needs only GIO: the names, the bus
// address, the served object, asking for the name and handing a launch over to its owner. The
// launcher does this before it loads the rest of the program, and hands what came of it to the
// plug-in (single_instance.h); test builds without the launcher have the plug-in do it.
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include <gio/gio.h>

#include "shell/gobject_ptr.h"
#include "standards/base/result.h"

namespace quillora::plugins::single_instance {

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

// Whether `name` is a well-known bus name and `path` an object path, so that the name can be asked for.
[[nodiscard]] bool can_claim(const std::string& name, const std::string& path);

// The session bus's address: "DBUS_SESSION_BUS_ADDRESS" when it is set and valid UTF-8, else the
// "bus" socket of the runtime directory ("XDG_RUNTIME_DIR", else /run/user/<effective uid>).
[[nodiscard]] std::string session_bus_address();

// One "ExecuteCallback" call: the arguments of the later launch (its program path first) and its
// working directory.
using CallHandler = std::function<void(std::vector<std::string> arguments, std::string working_directory)>;

// The served object: its registrations on the connection, whose calls wait in a main context of
// their own until that context runs on the thread "single-instance"; dropped unrun, the
// registrations go and no call is served.
class ServedObject {
 public:
  ServedObject(shell::gobject_ptr<GDBusConnection> connection, GMainContext* context)
      : connection_(std::move(connection)), context_(context) {}
  ServedObject(const ServedObject&) = delete;
  ServedObject& operator=(const ServedObject&) = delete;
  ~ServedObject();

  [[nodiscard]] GDBusConnection* connection() const { return connection_.get(); }
  // Registers the interface (and the introspection interface) at `path`.
  [[nodiscard]] Result<void> serve(const std::string& path);
  // Serves calls from now on, one after another, each given to `handler`.
  void start_serving(CallHandler handler);

 private:
  static void method_call_cb(GDBusConnection*, const char*, const char*, const char* interface, const char* method,
                             GVariant* parameters, GDBusMethodInvocation* invocation, void* self);

  shell::gobject_ptr<GDBusConnection> connection_;
  GMainContext* context_;
  CallHandler handler_;
  std::atomic<bool> stopping_ = false;
  std::thread thread_;
  std::vector<guint> registrations_;
};

// What came of asking for the name.
struct Claim {
  enum class Kind {
    // This process owns the name; `object` is registered and not yet served.
    owned,
    // Another process owns it and this launch was handed over to it.
    handed_over,
    // Serving the object or the hand-over failed with `message`: the start-up stops.
    failed,
    // No usable session bus: `message` is the warning, and the process runs as a first instance.
    unavailable,
  };
  Kind kind;
  std::unique_ptr<ServedObject> object;
  std::string message;
};

// Asks the session bus at `address` for `name` (a valid well-known name whose object path is
// `path`), serving the object before it asks so that a later launch that finds the name owned also
// finds the method; when the name is taken, hands `arguments` and the working directory over to
// its owner on a connection of its own and waits for the answer.
[[nodiscard]] Claim claim_name(const std::string& address, const std::string& name, const std::string& path,
                               const std::vector<std::string>& arguments);

}  // namespace quillora::plugins::single_instance
