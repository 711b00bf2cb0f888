#include "shell/main_loop.h"

#include <glib.h>

#include <condition_variable>

namespace quillora::shell {

MainLoop& MainLoop::get() {
  // Never destroyed: worker threads may still post while the process exits.
  static auto* loop = new MainLoop;
  return *loop;
}

void MainLoop::bind_to_current_thread() { main_thread_ = std::this_thread::get_id(); }

bool MainLoop::on_main_thread() const { return std::this_thread::get_id() == main_thread_; }

Result<void> MainLoop::post(Task task) {
  if (on_main_thread()) {
    {
      std::lock_guard lock(queue_mutex_);
      if (closed_) return fail("the event loop has ended");
    }
    task();
    return {};
  }
  return post_behind(std::move(task));
}

Result<void> MainLoop::post_behind(Task task) {
  bool schedule = false;
  {
    std::lock_guard lock(queue_mutex_);
    if (closed_) return fail("the event loop has ended");
    queue_.push_back(std::move(task));
    schedule = !std::exchange(scheduled_, true);
  }
  // One source drains the whole queue, so tasks run in the order they were queued.
  if (schedule) g_idle_add_full(G_PRIORITY_DEFAULT, &MainLoop::dispatch, this, nullptr);
  return {};
}

Result<void> MainLoop::post_and_wait(Task task) {
  if (on_main_thread()) return post(std::move(task));
  struct Done {
    std::mutex mutex;
    std::condition_variable ran;
    bool done = false;
  };
  auto done = std::make_shared<Done>();
  // The marker is set when the task has run or when it is dropped unrun, so the wait always ends.
  std::shared_ptr<Done> signal(done.get(), [done](Done*) {
    std::lock_guard lock(done->mutex);
    done->done = true;
    done->ran.notify_all();
  });
  if (auto posted = post([task = std::move(task), signal = std::move(signal)]() mutable {
        task();
        signal.reset();
      });
      !posted)
    return posted;
  std::unique_lock lock(done->mutex);
  done->ran.wait(lock, [&] { return done->done; });
  return {};
}

int MainLoop::dispatch(void* self) {
  static_cast<MainLoop*>(self)->run_queued();
  return G_SOURCE_REMOVE;
}

void MainLoop::run_queued() {
  for (;;) {
    Task task;
    {
      std::lock_guard lock(queue_mutex_);
      if (queue_.empty() || closed_) {
        scheduled_ = false;
        return;
      }
      task = std::move(queue_.front());
      queue_.pop_front();
    }
    task();
  }
}

void MainLoop::close() {
  std::deque<Task> dropped;
  {
    std::lock_guard lock(queue_mutex_);
    closed_ = true;
    dropped.swap(queue_);
  }
}

void MainLoop::reopen() {
  std::lock_guard lock(queue_mutex_);
  closed_ = false;
}

}  // namespace quillora::shell
