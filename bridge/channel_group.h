// The channel group "__VELTO_CHANNEL__": the page's fetch of a large channel message.
#pragma once

#include "bridge/channels.h"
#include "bridge/ports.h"

namespace quillora::bridge {

class ChannelGroup final : public CommandGroup {
 public:
  explicit ChannelGroup(ChannelStore& store) : store_(store) {}

  [[nodiscard]] std::string_view name() const override { return "__VELTO_CHANNEL__"; }
  [[nodiscard]] bool handle(CommandInvocation& call) override;

 private:
  ChannelStore& store_;
};

}  // namespace quillora::bridge
