// Posting work to the main thread, where the GTK main loop runs every window and web view.
//
//   shell::MainLoop::get().post([label] { /* runs on the main thread */ });
//
// Posted functions run in the order posted. A post made on the main thread runs at once. Once the
// loop has ended, posting fails and the function is dropped unrun.
#pragma once

#include <deque>
#include <functional>
#include <mutex>
#include <thread>

#include "standards/base/result.h"

namespace quillora::shell {

class MainLoop {
 public:
  using Task = std::move_only_function<void()>;

  // The one main loop of the process, bound to the thread that first calls `bind_to_current_thread`.
  [[nodiscard]] static MainLoop& get();

  // Makes the calling thread the main thread (the one that runs GLib's default main context).
  void bind_to_current_thread();
  [[nodiscard]] bool on_main_thread() const;

  // Runs `task` on the main thread: at once on the main thread, else queued behind earlier posts.
  // Fails when the loop has ended.
  [[nodiscard]] Result<void> post(Task task);

  // Queues `task` behind the earlier posts even on the main thread, so that it runs after the work
  // in hand. Fails when the loop has ended.
  [[nodiscard]] Result<void> post_behind(Task task);

  // Posts `task` and waits until it has run (at once on the main thread). Fails when the loop has
  // ended.
  [[nodiscard]] Result<void> post_and_wait(Task task);

  // Ends posting: later posts fail, and queued tasks are dropped unrun.
  void close();
  // Allows posting again (a new run of the loop in the same process, as in tests).
  void reopen();

 private:
  MainLoop() = default;
  static int dispatch(void* self);
  void run_queued();

  std::thread::id main_thread_;
  std::mutex queue_mutex_;  // guards queue_, scheduled_ and closed_
  std::deque<Task> queue_;
  bool scheduled_ = false;
  bool closed_ = false;
};

}  // namespace quillora::shell
