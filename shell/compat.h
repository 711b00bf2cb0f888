// Differences between the toolkit versions the shell builds with, in one place. Each entry says
// why it exists and when it can go.
#pragma once

#include <string_view>

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

namespace quillora::shell::compat {

// WebKitGTK 4.1 keeps website data and cookies on the web context's data manager; the 6.0 API
// moved both to a network session. Goes when the shell moves to the 6.0 API.
inline WebKitCookieManager* cookie_manager(WebKitWebContext* context) {
  return webkit_website_data_manager_get_cookie_manager(webkit_web_context_get_website_data_manager(context));
}

// Scripts are evaluated with webkit_web_view_evaluate_javascript (WebKitGTK 2.40 and later), which
// replaced the deprecated webkit_web_view_run_javascript; older releases are not supported. Goes
// with the move to the 6.0 API, where it is the only way.
inline void evaluate_javascript(WebKitWebView* view, std::string_view script) {
  webkit_web_view_evaluate_javascript(view, script.data(), static_cast<gssize>(script.size()), nullptr, nullptr,
                                      nullptr, nullptr, nullptr);
}

// GTK 3 reports a display that cannot be opened as an error of gtk_init_with_args, but does not
// promise an error for every failure; the shell then names the display itself. Goes with GTK 4,
// whose gtk_init_check reports no error at all and needs its own wording.
inline const char* display_name_for_error() {
  const char* name = gdk_get_display_arg_name();
  return name ? name : "";
}

}  // namespace quillora::shell::compat

namespace quillora::shell::compat {

// GLib 2.74 renamed G_APPLICATION_FLAGS_NONE to G_APPLICATION_DEFAULT_FLAGS and deprecated the
// old name. Goes when GLib 2.74 is the floor (Debian 12 has it).
#if GLIB_CHECK_VERSION(2, 74, 0)
inline constexpr GApplicationFlags default_application_flags = G_APPLICATION_DEFAULT_FLAGS;
#else
inline constexpr GApplicationFlags default_application_flags = G_APPLICATION_FLAGS_NONE;
#endif

}  // namespace quillora::shell::compat
