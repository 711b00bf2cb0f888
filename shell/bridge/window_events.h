// The shell's window events on a GTK window: "velto://move" followed by "velto://resize" on every
// configure notification and on every change of the minimised or maximised state,
// "velto://focus" and "velto://blur" when the input focus comes and goes. Sending failures are
// dropped.
#pragma once

#include <string>

#include <gtk/gtk.h>

#include "bridge/bridge.h"
#include "bridge/ports.h"
#include "bridge/window_events.h"

namespace quillora::shell {

// Connects the events of `window`, labelled `label`, for as long as the window lives (main
// thread). `bridge` and `directory` (the application's web views) must outlive the window.
void connect_window_events(bridge::Bridge& bridge, const bridge::WebViewDirectory& directory, GtkWindow* window,
                           std::string label);

}  // namespace quillora::shell
