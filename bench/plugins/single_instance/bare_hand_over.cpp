// The yardstick of the second-launch benchmark: starts GTK as the program does, then makes the one
// blocking call that hands the arguments and the working directory to the running instance, and
// ends with 0. Built with WITH_WEBKIT it also loads WebKitGTK, as the program does.
#include <gtk/gtk.h>
#include <unistd.h>
#ifdef WITH_WEBKIT
#include <webkit2/webkit2.h>
#endif

#include <cstdlib>

int main(int argc, char** argv) {
#ifdef WITH_WEBKIT
  // Loads WebKitGTK with the libraries it needs, as the program does, and uses nothing of it.
  if (webkit_get_major_version() == 0) return 1;
#endif
  if (!gtk_init_with_args(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr)) return 1;
  GDBusConnection* bus = g_dbus_connection_new_for_address_sync(
      std::getenv("DBUS_SESSION_BUS_ADDRESS"),
      static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                        G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
      nullptr, nullptr, nullptr);
  if (!bus) return 1;
  GVariantBuilder arguments;
  g_variant_builder_init(&arguments, G_VARIANT_TYPE("as"));
  for (int i = 0; i < argc; ++i) g_variant_builder_add(&arguments, "s", argv[i]);
  char* cwd = getcwd(nullptr, 0);
  GVariant* reply = g_dbus_connection_call_sync(
      bus, "com.quillora.app.SingleInstance", "/com/quillora/app/SingleInstance", "org.SingleInstance.DBus",
      "ExecuteCallback", g_variant_new("(ass)", &arguments, cwd ? cwd : ""), G_VARIANT_TYPE_UNIT,
      G_DBUS_CALL_FLAGS_NONE, G_MAXINT, nullptr, nullptr);
  return reply ? 0 : 1;
}
