// "plugin:process|restart" answers null and asks the event loop to end with the relaunch code,
// behind the work posted before it. (The relaunch itself, which ends the process, is shown by the
// program's end-to-end tests.)
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "bridge/ports.h"
#include "plugins/process/process.h"
#include "shell/application.h"
#include "shell/main_loop.h"
#include "shell/relaunch.h"
#include "tests/support/windowless_application.h"

namespace {

using namespace quillora;
using namespace std::chrono_literals;

// Records the exit requests offered to the plug-ins, among the other work of the main thread.
class ExitWatch final : public shell::Plugin {
 public:
  explicit ExitWatch(std::vector<std::string>& order) : Plugin("exit-watch"), order_(order) {}
  bool on_event(shell::Application&, const shell::RunEvent& event) override {
    if (event.kind == shell::RunEvent::Kind::exit_requested) {
      requests.push_back(event.exit_code);
      order_.push_back("exit request");
    }
    return true;
  }
  std::vector<std::optional<int>> requests;

 private:
  std::vector<std::string>& order_;
};

TEST(ProcessControl, RestartAnswersNullAndEndsTheLoopWithTheRelaunchCodeAfterEarlierWork) {
  shell::MainLoop::get().bind_to_current_thread();
  auto& app = tests::windowless_application();
  ASSERT_TRUE(app.add_plugin(plugins::process::init_process_control()));
  std::vector<std::string> order;
  auto watch_owned = std::make_unique<ExitWatch>(order);
  auto* watch = watch_owned.get();
  ASSERT_TRUE(app.add_plugin(std::move(watch_owned)));

  std::thread([&] { ASSERT_TRUE(shell::MainLoop::get().post([&] { order.push_back("earlier work"); })); }).join();

  std::optional<std::string> answer;
  bridge::CommandInvocation call;
  call.command = "restart";
  call.key = "plugin:process|restart";
  call.body = bridge::JsonBody(nlohmann::json::object());
  call.responder = bridge::Responder(
      [&](bridge::CommandReply reply) { answer = std::get<bridge::CommandReply::Json>(reply.value()).text; });
  ASSERT_TRUE(app.plugins().find("process")->command_group()->handle(call));
  EXPECT_EQ(answer, "null");
  EXPECT_TRUE(shell::relaunch_requested());
  EXPECT_TRUE(watch->requests.empty());  // the request waits behind the work posted before it

  const auto deadline = std::chrono::steady_clock::now() + 10s;
  while (watch->requests.empty() && std::chrono::steady_clock::now() < deadline) {
    g_main_context_iteration(nullptr, FALSE);
    std::this_thread::sleep_for(1ms);
  }
  ASSERT_EQ(watch->requests, (std::vector<std::optional<int>>{2147483647}));
  EXPECT_EQ(order, (std::vector<std::string>{"earlier work", "exit request"}));

  // The group has no command that ends the program with a status of the page's choosing.
  bridge::CommandInvocation exit;
  exit.command = "exit";
  EXPECT_FALSE(app.plugins().find("process")->command_group()->handle(exit));
}

}  // namespace
