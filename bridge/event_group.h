// The command group "event": the page's listen, unlisten, emit and emit_to. Each runs on the async
// runtime and answers once.
#pragma once

#include "bridge/events.h"
#include "bridge/ports.h"

namespace quillora::bridge {

class EventGroup final : public CommandGroup {
 public:
  EventGroup(Events& events, Poster& poster) : events_(events), poster_(poster) {}

  [[nodiscard]] std::string_view name() const override { return "event"; }
  [[nodiscard]] bool handle(CommandInvocation& call) override;

 private:
  Events& events_;
  Poster& poster_;
};

}  // namespace quillora::bridge
