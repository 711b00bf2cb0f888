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

  // A run of small pieces of work can share one task: `post_joinable` queues `task` under `tag`,
  // and `join_last` runs `join` (under the queue's lock, so keep it short) only while that task is
  // still the last one queued and has not begun; it gives whether `join` ran. Work joined this way
  // keeps its place: nothing posted after the task runs before what joined it.
  [[nodiscard]] Result<void> post_joinable(Task task, const void* tag);
  [[nodiscard]] bool join_last(const void* tag, const std::function<void()>& join);

  // Posts `task` and waits until it has run (at once on the main thread). Fails when the loop has
  // ended.
  [[nodiscard]] Result<void> post_and_wait(Task task);

  // Ends posting: later posts fail, and queued tasks are dropped unrun.
  void close();
  // Allows posting again (a new run of the loop in the same process, as in tests).
  void reopen();

 private:
  MainLoop() = default;
  [[nodiscard]] Result<void> queue(Task task, const void* tag);
  static int dispatch(void* self);
  void run_queued();

  std::thread::id main_thread_;
  std::mutex queue_mutex_;  // guards queue_, scheduled_, closed_ and last_tag_
  std::deque<Task> queue_;
  bool scheduled_ = false;
  bool closed_ = false;
  const void* last_tag_ = nullptr;  // the tag of the last task queued, while it waits
};

}  // namespace quillora::shell
