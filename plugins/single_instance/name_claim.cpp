/*
 * Asks the session bus for a name and, when another process has it, passes this launch on to that
 * process. claim_name leads: it connects, registers a ServedObject, sends RequestName, then either
 * returns the object or drops it and calls forward. Incoming calls gather in the object's own main
 * context until start_serving runs that context on a thread, where method_call_cb unpacks them for
 * the handler. Connections made here are private ones, so a ServedObject can close its own when it
 * goes. Trouble reaching the bus gives Kind::unavailable, while a failed registration or hand-over
 * gives Kind::failed.
 */
#include "plugins/single_instance/name_claim.h"

#include <unistd.h>

#include <algorithm>
#include <cstdlib>

#include "bridge/text.h"
#include "shell/fatal.h"
#include "standards/base/utf8.h"

namespace quillora::plugins::single_instance {
namespace {

using shell::gerror_ptr;
using shell::gobject_ptr;

// RequestName: neither replace an owner nor let a later one replace us, and never queue.
constexpr guint32 do_not_queue = 4;
constexpr guint32 primary_owner = 1;
constexpr guint32 exists = 3;
constexpr guint32 already_owner = 4;

// Serves as both the destination and the interface of the calls to the bus itself.
constexpr const char* bus_service = "org.freedesktop.DBus";
constexpr const char* bus_path = "/org/freedesktop/DBus";

constexpr std::string_view unavailable_text = "single-instance: D-Bus session bus unavailable, launching normally: {}";

// The introspection document of the served object: the interface's own data as it stands.
std::string introspection_document() {
  std::string document = "<!DOCTYPE node PUBLIC \"-//freedesktop//DTD D-BUS Object Introspection 1.0//EN\"\n"
                         "\"http://www.freedesktop.org/standards/dbus/1.0/introspect.dtd\">\n<node>\n";
  // Indents and copies one line per round. The last line of interface_xml must end in a newline
  // too: without one, find gives npos, `end` wraps to 0 and `rest` never shrinks.
  for (std::string_view rest = interface_xml; !rest.empty();) {
    const auto end = rest.find('\n') + 1;
    document += "  ";
    document += rest.substr(0, end);
    rest.remove_prefix(end);
  }
  return document + "</node>\n";
}

constexpr std::string_view introspectable_xml =
    "<interface name=\"org.freedesktop.DBus.Introspectable\">"
    "<method name=\"Introspect\"><arg name=\"data\" type=\"s\" direction=\"out\"/></method>"
    "</interface>";

// The interface data, parsed once.
GDBusInterfaceInfo* parsed_interface(std::string_view xml) {
  // `xml` must be well-formed and hold an interface, as the parse result is used without a check;
  // both callers pass constants. The node element is added because GIO parses whole nodes, not
  // bare interfaces.
  const std::string node = fmt::format("<node>{}</node>", xml);
  GDBusNodeInfo* info = g_dbus_node_info_new_for_xml(node.c_str(), nullptr);
  // The node owns its interfaces, so this reference has to be taken before the node is released.
  GDBusInterfaceInfo* interface = g_dbus_interface_info_ref(info->interfaces[0]);
  g_dbus_node_info_unref(info);
  return interface;
}

Result<gobject_ptr<GDBusConnection>> connect(const std::string& address) {
  GError* error = nullptr;
  // Opens a new connection instead of sharing the process-wide one. The message-bus flag makes GIO
  // register with the bus daemon first, which must happen before it routes calls by name.
  auto* connection = g_dbus_connection_new_for_address_sync(
      address.c_str(),
      static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                        G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
      nullptr, nullptr, &error);
  if (!connection) {
    const gerror_ptr owned(error);
    return fail("{}", owned->message);
  }
  return gobject_ptr<GDBusConnection>::adopt(connection);
}

// Hands a launch's arguments and working directory to the instance that owns the name, and waits
// for its answer.
Result<void> forward(const std::string& address, const std::string& name, const std::string& path,
                     const std::vector<std::string>& arguments) {
  auto connection = connect(address);
  if (!connection) return std::unexpected(connection.error());
  GVariantBuilder list;
  g_variant_builder_init(&list, G_VARIANT_TYPE("as"));
  // D-Bus strings must be valid UTF-8, while program arguments may be any bytes, hence the
  // conversion.
  for (const auto& argument : arguments) g_variant_builder_add(&list, "s", bridge::utf8_lossy(argument).c_str());
  // The empty text when the working directory cannot be read (it was removed, for one).
  std::string working_directory;
  // Given null and size 0, getcwd allocates a buffer of the needed length, which is released with
  // free.
  if (char* current = getcwd(nullptr, 0)) {
    working_directory = bridge::utf8_lossy(current);
    std::free(current);
  }
  GError* error = nullptr;
  // G_MAXINT means no time limit, so a slow handler in the owner delays this launch but does not
  // fail it. The call takes over the floating parameters, so only the reply needs releasing.
  GVariant* reply = g_dbus_connection_call_sync(
      connection->get(), name.c_str(), path.c_str(), std::string(interface_name).c_str(),
      std::string(method_name).c_str(), g_variant_new("(ass)", &list, working_directory.c_str()), G_VARIANT_TYPE_UNIT,
      G_DBUS_CALL_FLAGS_NONE, G_MAXINT, nullptr, &error);
  if (!reply) {
    const gerror_ptr owned(error);
    return fail("failed to forward arguments to the running instance: {}", owned->message);
  }
  g_variant_unref(reply);
  return {};
}

Claim unavailable(std::string reason) {
  return {Claim::Kind::unavailable, nullptr, fmt::format(fmt::runtime(unavailable_text), reason)};
}

}  // namespace

// Must not run on the serving thread, which cannot join itself. A handler already running is
// waited for. The thread is joinable only after start_serving; without it there is just the
// registration, the context and the connection to let go.
ServedObject::~ServedObject() {
  for (const guint id : registrations_) g_dbus_connection_unregister_object(connection_.get(), id);
  if (thread_.joinable()) {
    // Set before the wakeup: in the other order the loop could wake, still read false and block
    // again, and the join would never return.
    stopping_ = true;
    g_main_context_wakeup(context_);
    thread_.join();
  }
  g_main_context_unref(context_);
  g_dbus_connection_close_sync(connection_.get(), nullptr, nullptr);
}

Result<void> ServedObject::serve(const std::string& path) {
  static GDBusInterfaceInfo* const interfaces[] = {parsed_interface(interface_xml),
                                                   parsed_interface(introspectable_xml)};
  static const GDBusInterfaceVTable vtable{&ServedObject::method_call_cb, nullptr, nullptr, {}};
  // Handlers run in the main context that is the thread's default when they are registered.
  g_main_context_push_thread_default(context_);
  for (GDBusInterfaceInfo* interface : interfaces) {
    GError* error = nullptr;
    const guint id =
        g_dbus_connection_register_object(connection_.get(), path.c_str(), interface, &vtable, this, nullptr, &error);
    if (id == 0) {
      // The pop balances the push on this path too. If the second interface fails, the first one's
      // id is already in registrations_, so the destructor still removes it.
      g_main_context_pop_thread_default(context_);
      const gerror_ptr owned(error);
      return fail("{}", owned->message);
    }
    registrations_.push_back(id);
  }
  g_main_context_pop_thread_default(context_);
  return {};
}

void ServedObject::start_serving(CallHandler handler) {
  // Stored before the thread exists, so the thread sees it without a lock; it must not be replaced
  // afterwards. Calls that arrived since serve are handled first, once the context starts to run.
  handler_ = std::move(handler);
  thread_ = std::thread([this] {
    shell::set_thread_name("single-instance");
    g_main_context_push_thread_default(context_);
    while (!stopping_) g_main_context_iteration(context_, TRUE);
    g_main_context_pop_thread_default(context_);
  });
}

void ServedObject::method_call_cb(GDBusConnection*, const char*, const char*, const char* interface,
                                  const char* method, GVariant* parameters, GDBusMethodInvocation* invocation,
                                  void* self) {
  const std::string_view interface_text = interface;
  if (interface_text == "org.freedesktop.DBus.Introspectable") {
    g_dbus_method_invocation_return_value(invocation, g_variant_new("(s)", introspection_document().c_str()));
    return;
  }
  // The bus client refuses other methods and bodies of another type before they come here; what
  // arrives is checked once more all the same, since it comes from another process.
  if (interface_text != interface_name || std::string_view(method) != method_name) {
    g_dbus_method_invocation_return_error(invocation, G_DBUS_ERROR, G_DBUS_ERROR_UNKNOWN_METHOD, "No such method %s",
                                          method);
    return;
  }
  if (!g_variant_is_of_type(parameters, G_VARIANT_TYPE("(ass)"))) {
    g_dbus_method_invocation_return_error(invocation, G_DBUS_ERROR, G_DBUS_ERROR_INVALID_ARGS,
                                          "Type of message, '%s', does not match the expected type '(ass)'",
                                          g_variant_get_type_string(parameters));
    return;
  }
  std::vector<std::string> arguments;
  GVariantIter* iter = nullptr;
  const char* working_directory = nullptr;
  // The "&s" form borrows the text from `parameters` and allocates only the iterator, so the
  // strings are copied before the handler gets them.
  g_variant_get(parameters, "(as&s)", &iter, &working_directory);
  for (const char* argument = nullptr; g_variant_iter_loop(iter, "&s", &argument);) arguments.emplace_back(argument);
  g_variant_iter_free(iter);
  // The handler runs before the reply is sent, so the later launch stays blocked in forward until
  // it returns. The empty reply matches the unit type that forward asks for.
  static_cast<ServedObject*>(self)->handler_(std::move(arguments), std::string(working_directory));
  g_dbus_method_invocation_return_value(invocation, nullptr);
}

Claim claim_name(const std::string& address, const std::string& name, const std::string& path,
                 const std::vector<std::string>& arguments) {
  // Checked ahead of connecting so that a malformed address gets a warning of its own, distinct
  // from a bus that cannot be reached.
  if (GError* error = nullptr; !g_dbus_is_supported_address(address.c_str(), &error)) {
    const gerror_ptr owned(error);
    return {Claim::Kind::unavailable, nullptr,
            fmt::format("single-instance: invalid D-Bus session address, launching normally: {}", owned->message)};
  }
  auto connection = connect(address);
  if (!connection) return unavailable(connection.error().message);

  auto object = std::make_unique<ServedObject>(std::move(*connection), g_main_context_new());
  if (auto served = object->serve(path); !served) return {Claim::Kind::failed, nullptr, served.error().message};

  GError* error = nullptr;
  // Sent on the object's own connection, because the bus ties a name to the connection that asked
  // and calls to the name arrive there. Here -1 is GIO's default time limit, unlike the unlimited
  // wait in forward.
  GVariant* reply = g_dbus_connection_call_sync(object->connection(), bus_service, bus_path, bus_service,
                                                "RequestName", g_variant_new("(su)", name.c_str(), do_not_queue),
                                                G_VARIANT_TYPE("(u)"), G_DBUS_CALL_FLAGS_NONE, -1, nullptr, &error);
  if (!reply) {
    const gerror_ptr owned(error);
    return unavailable(owned->message);
  }
  guint32 outcome = 0;
  g_variant_get(reply, "(u)", &outcome);
  g_variant_unref(reply);
  if (outcome == primary_owner || outcome == already_owner) return {Claim::Kind::owned, std::move(object), {}};
  // An answer of 2, for example, ends here as "RequestName answered 2", and the launch goes on
  // without the guard.
  if (outcome != exists) return unavailable(fmt::format("RequestName answered {}", outcome));
  // Closes this connection and its unused registration; forward addresses the owner by name over a
  // new one.
  object.reset();
  if (auto forwarded = forward(address, name, path, arguments); !forwarded)
    return {Claim::Kind::failed, nullptr, forwarded.error().message};
  return {Claim::Kind::handed_over, nullptr, {}};
}

// g_dbus_is_name also accepts unique names such as ":1.42", which the bus hands out itself and
// nobody can request.
bool can_claim(const std::string& name, const std::string& path) {
  return g_dbus_is_name(name.c_str()) && !g_dbus_is_unique_name(name.c_str()) && g_variant_is_object_path(path.c_str());
}

std::string bus_name(std::string_view base) { return fmt::format("{}.SingleInstance", base); }

std::string object_path(std::string_view bus_name) {
  std::string path(bus_name);
  std::ranges::replace(path, '.', '/');
  // Bus names may contain "-", object paths may not: "com.my-app.SingleInstance" gives
  // "/com/my_app/SingleInstance".
  std::ranges::replace(path, '-', '_');
  if (!path.starts_with('/')) path.insert(0, 1, '/');
  return path;
}

std::string session_bus_address() {
  if (const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS"); address && utf8::is_valid(address))
    return address;
  // With neither variable set and effective uid 1000, the result is
  // "unix:path=/run/user/1000/bus".
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  const std::string directory = runtime ? runtime : fmt::format("/run/user/{}", geteuid());
  return fmt::format("unix:path={}/bus", directory);
}

}  // namespace quillora::plugins::single_instance
