// Fuzzes a page call from its message text to its answer: the message is read as the message
// handler reads it, then checked and dispatched by the bridge with the real grants, so its payload
// reaches the argument readers of the event commands (event names, targets, payloads written back
// out), the channel fetch, and a group that reads every kind of argument. The first byte picks
// the command; the rest is the message text. Every call gets exactly one answer.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "bridge/arguments.h"
#include "bridge/bridge.h"
#include "bridge/channels.h"
#include "bridge/message_handler.h"
#include "context/application_context.h"
#include "tests/bridge/fakes.h"

namespace {

using namespace quillora;
using namespace quillora::bridge;

constexpr std::string_view key = "fuzz-invoke-key-0123";

// Reads each argument form the bridge offers, answering with what it read or the first error.
class ReaderGroup final : public CommandGroup {
 public:
  explicit ReaderGroup(ChannelStore& channels) : channels_(channels) {}
  [[nodiscard]] std::string_view name() const override { return "reader"; }
  [[nodiscard]] bool handle(CommandInvocation& call) override {
    if (call.command != "read") return false;
    auto text = string_argument(call, "text");
    auto number = u32_argument(call, "number");
    auto optional = optional_argument(call, "optional");
    auto none = required_argument(call, "");
    auto channel = parse_channel_argument(call, "channel", channels_);
    if (!text) return answer_error(call, text.error()), true;
    if (!number) return answer_error(call, number.error()), true;
    if (!optional) return answer_error(call, optional.error()), true;
    if (!channel) return answer_error(call, channel.error()), true;
    (void)channel->send(ChannelBody::json(*text));
    nlohmann::json read = {{"text", *text}, {"number", *number}};
    if (*optional) read["optional"] = **optional;
    std::move(call.responder).respond(CommandReply::json_value(read));
    return true;
  }

 private:
  ChannelStore& channels_;
};

struct World {
  World() {
    context = std::make_unique<context::ApplicationContext>(*context::build_application_context(context::AssetTable{}));
    auto& allowed = context->authority.allowed_commands;
    allowed["plugin:reader|read"] = allowed["plugin:event|emit"];
    bridge = std::make_unique<Bridge>(std::string(key), context->config, context->authority, poster);
    bridge->add_group(std::make_shared<ReaderGroup>(bridge->channels()));
    view = app->add("main", "main");
  }
  std::unique_ptr<context::ApplicationContext> context;
  testing::FakePoster poster;
  std::unique_ptr<Bridge> bridge;
  std::shared_ptr<testing::FakeApplication> app = std::make_shared<testing::FakeApplication>();
  std::shared_ptr<testing::FakeWebView> view;
};

constexpr std::string_view commands[] = {
    "plugin:event|listen", "plugin:event|unlisten", "plugin:event|emit", "plugin:event|emit_to",
    "plugin:__VELTO_CHANNEL__|fetch", "plugin:reader|read",
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static World world;
  if (size == 0) return 0;
  const std::string_view text(reinterpret_cast<const char*>(data) + 1, size - 1);
  const auto caller = *url::parse(world.context->config.build.front_end_url.href());
  auto message = parse_ipc_message(text, caller);
  if (!message) return 0;
  auto& request = message->request;
  // Calls with the wrong key stop before the arguments; the fuzzer is after what comes behind.
  request.invoke_key = std::string(key);
  if (data[0] < std::size(commands)) request.command = std::string(commands[data[0]]);

  testing::ReplyRecorder recorder;
  world.bridge->handle_command_request(world.view, std::move(request), recorder.responder());
  world.poster.run_spawned();
  if (recorder.replies->size() != 1) __builtin_trap();
  (void)message_answer(*message, recorder.replies->front());
  // Nothing of one input stays for the next.
  world.bridge->web_view_closed("main");
  (void)world.view->take_scripts();
  return 0;
}
