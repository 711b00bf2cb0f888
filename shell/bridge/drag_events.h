// Files dragged into a WebKitGTK web view reach its page as "velto://drag-enter", "drag-over",
// "drag-drop" and "drag-leave". A drop of files is completed by the shell, which reports success
// to the drag source; the web view's own drop handling does not run for it. Drags that carry no
// URI list are left to the web view.
#pragma once

#include <string>

#include <webkit2/webkit2.h>

#include "bridge/bridge.h"
#include "bridge/ports.h"

namespace quillora::shell {

// Connects the drag events of `view`, held by the window `window_label`, for as long as the view
// lives (main thread). `bridge` and `directory` must outlive the view.
void connect_drag_events(bridge::Bridge& bridge, const bridge::WebViewDirectory& directory, WebKitWebView* view,
                         std::string window_label);

}  // namespace quillora::shell
