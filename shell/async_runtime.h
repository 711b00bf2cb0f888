// The async run time: worker threads (one per processor) for asynchronous page commands, and a
// pool for blocking work, both created at first use.
//
//   shell::AsyncRuntime::get().spawn([responder] { responder(reply()); });
//   shell::AsyncRuntime::get().spawn_blocking([] { install_package(); });
#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>

namespace quillora::shell {

class AsyncRuntime {
 public:
  using Task = std::move_only_function<void()>;

  // The run time of the process, started by the first call.
  [[nodiscard]] static AsyncRuntime& get();

  // Runs `task` on a worker thread.
  void spawn(Task task);
  // Runs `task` on a thread of the blocking pool, which grows while every thread is busy and
  // lets idle threads end.
  void spawn_blocking(Task task);

  [[nodiscard]] std::size_t worker_count() const { return worker_count_; }

 private:
  AsyncRuntime();

  struct Pool {
    std::mutex mutex;  // guards tasks, threads and idle
    std::condition_variable ready;
    std::deque<Task> tasks;
    std::size_t threads = 0;
    std::size_t idle = 0;
  };
  static void work(Pool& pool, bool blocking);

  std::size_t worker_count_;
  Pool workers_;
  Pool blocking_;
};

}  // namespace quillora::shell
