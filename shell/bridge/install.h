// The page bridge on a WebKitGTK web view: the "ipc" and "velto" URI schemes, the "ipc" script
// message handler, and the bridge's scripts at document start in the main frame.
//
//   auto view = create the WebKitWebView and its port...;
//   shell::install_page_bridge(bridge, widget, port);   // before the first load
#pragma once

#include <webkit2/webkit2.h>

#include "bridge/bridge.h"
#include "bridge/ports.h"

namespace quillora::shell {

// Installs the page bridge on `view`, which `port` stands for, before its first load (main thread
// only): registers the schemes on the view's web context (once per context) as secure and CORS
// enabled, the message handler on the view's user-content manager, and the scripts that `bridge`
// renders for the port's window and web-view labels. Calls arriving from the view go to
// `bridge.handle_command_request` with `port`; `bridge` must outlive the view.
void install_page_bridge(bridge::Bridge& bridge, WebKitWebView* view, const bridge::WebViewRef& port);

}  // namespace quillora::shell
