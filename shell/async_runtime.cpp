/*
 * Runs queued tasks on two pools of detached threads that share one loop, work(). The worker pool
 * has a fixed size and waits without limit, while the blocking pool starts threads on demand and
 * ends those that stay idle.
 */
#include "shell/async_runtime.h"

#include <chrono>
#include <thread>

#include "shell/fatal.h"

namespace quillora::shell {
namespace {

constexpr std::size_t max_blocking_threads = 512;
constexpr auto blocking_idle_time = std::chrono::seconds(10);

}  // namespace

AsyncRuntime& AsyncRuntime::get() {
  // Never destroyed: its threads may be busy while the process exits.
  static auto* runtime = new AsyncRuntime;
  return *runtime;
}

// hardware_concurrency() may give 0 when the count is unknown; the lower bound of 1 keeps spawned
// tasks running.
AsyncRuntime::AsyncRuntime() : worker_count_(std::max(1u, std::thread::hardware_concurrency())) {
  workers_.threads = worker_count_;
  for (std::size_t i = 0; i < worker_count_; ++i) std::thread([this] { work(workers_, false); }).detach();
}

void AsyncRuntime::spawn(Task task) {
  {
    std::lock_guard lock(workers_.mutex);
    workers_.tasks.push_back(std::move(task));
  }
  workers_.ready.notify_one();
}

void AsyncRuntime::spawn_blocking(Task task) {
  bool start_thread = false;
  {
    std::lock_guard lock(blocking_.mutex);
    blocking_.tasks.push_back(std::move(task));
    // Compares with the queue length, since a notified thread counts as idle until it wakes: with
    // one idle thread and two queued tasks, 1 < 2 starts another. The new thread is counted under
    // the lock, so concurrent callers cannot pass the limit.
    if (blocking_.idle < blocking_.tasks.size() && blocking_.threads < max_blocking_threads) {
      ++blocking_.threads;
      start_thread = true;
    }
  }
  if (start_thread) std::thread([this] { work(blocking_, true); }).detach();
  else blocking_.ready.notify_one();
}

void AsyncRuntime::work(Pool& pool, bool blocking) {
  set_thread_name(blocking ? "async blocking" : "async worker");
  std::unique_lock lock(pool.mutex);
  for (;;) {
    ++pool.idle;
    // The timed wait returns the predicate's value, so a task queued just as the time runs out is
    // still taken.
    const bool woken = blocking ? pool.ready.wait_for(lock, blocking_idle_time, [&] { return !pool.tasks.empty(); })
                                : (pool.ready.wait(lock, [&] { return !pool.tasks.empty(); }), true);
    --pool.idle;
    if (!woken) {
      --pool.threads;
      return;
    }
    Task task = std::move(pool.tasks.front());
    pool.tasks.pop_front();
    lock.unlock();
    task();
    task = nullptr;  // captures are dropped outside the lock
    lock.lock();
  }
}

}  // namespace quillora::shell
