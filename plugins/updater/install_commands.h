// The updater's page commands that act on a pending update: "download" fetches and verifies its
// package into the calling web view's resource table, "install" verifies and installs a package
// fetched earlier, "download_and_install" does both in one call. Each runs on the async run time's
// blocking pool and answers when it is done.
//
//   if (handle_install_command(call, app.bridge().channels())) return true;   // answered
#pragma once

#include "bridge/channels.h"
#include "bridge/ports.h"

namespace quillora::plugins::updater {

// Takes `call` when its command is one of the three and answers it; false, with the call left as
// it was, for any other command.
[[nodiscard]] bool handle_install_command(bridge::CommandInvocation& call, bridge::ChannelStore& channels);

}  // namespace quillora::plugins::updater
