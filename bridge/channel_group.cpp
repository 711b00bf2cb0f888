/*
 * Answers a page's fetch by moving the stored body into the reply.
 */
#include "bridge/channel_group.h"

#include "bridge/arguments.h"

namespace quillora::bridge {

bool ChannelGroup::handle(CommandInvocation& call) {
  if (call.command != "fetch") return false;
  auto body = fetch_channel_data(store_, call.web_view->label(), call.headers);
  if (!body) {
    answer_error(call, body.error());
  } else {
    std::move(call.responder).respond(std::move(*body).into_reply());
  }
  // True even after an error answer: false would make the bridge answer again.
  return true;
}

}  // namespace quillora::bridge
