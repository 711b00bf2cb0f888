// Sending an answer of the bridge's schemes through WebKit.
#pragma once

#include <webkit2/webkit2.h>

#include "bridge/ipc_scheme.h"

namespace quillora::shell {

// Finishes `request` with `response`: its status, headers and body, which WebKit takes over
// without a copy (main thread only).
void finish_with_response(WebKitURISchemeRequest* request, bridge::IpcResponse response);

}  // namespace quillora::shell
