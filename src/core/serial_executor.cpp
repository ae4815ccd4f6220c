#include "core/serial_executor.h"

#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

#include "core/thread_mark.h"
#include "platform/worker_pool.h"

namespace tarn {
namespace {

// The mark of a pool thread, for the tasks it runs one after another.
thread_local ThreadMark t_pool_mark;

// Tasks one executor runs before it lets other executors' tasks have the
// thread.
constexpr int kBatch = 16;

// A wait of a stop looks again at this interval: the task it waits for may
// meanwhile have begun a stop of its own.
constexpr auto kRecheck = std::chrono::milliseconds(20);

}  // namespace

struct SerialExecutor::State {
  explicit State(const std::weak_ptr<void>* owner) : keep_alive(owner) {}
  const std::weak_ptr<void>* keep_alive;
  std::mutex mu;
  std::condition_variable idle;
  std::deque<Task> tasks;  // under mu
  bool scheduled = false;  // under mu: a pool job drains the queue
  bool stopped = false;    // under mu
  // The task in progress: its thread and that thread's mark. Under mu.
  bool running = false;
  std::thread::id thread;
  const ThreadMark* mark = nullptr;

  static void Drain(const std::shared_ptr<State>& state);
};

void SerialExecutor::State::Drain(const std::shared_ptr<State>& state) {
  const ThreadMarkScope scope(&t_pool_mark);
  for (int n = 0; n < kBatch; ++n) {
    Task task;
    {
      std::lock_guard<std::mutex> lock(state->mu);
      if (state->stopped || state->tasks.empty()) {
        state->scheduled = false;
        return;
      }
      task = std::move(state->tasks.front());
      state->tasks.pop_front();
      state->running = true;
      state->thread = std::this_thread::get_id();
      state->mark = &t_pool_mark;
    }
    {
      // Released after the task's captures and the end of the task are
      // marked: the session may be freed here, and this state lives on.
      std::shared_ptr<void> keep;
      if (state->keep_alive != nullptr) keep = state->keep_alive->lock();
      try {
        task();
      } catch (...) {
        // Tasks report their own failures; nothing escapes to the pool.
      }
      task = nullptr;
      std::lock_guard<std::mutex> lock(state->mu);
      state->running = false;
      state->mark = nullptr;
      state->idle.notify_all();
    }
  }
  {
    std::lock_guard<std::mutex> lock(state->mu);
    if (state->stopped || state->tasks.empty()) {
      state->scheduled = false;
      return;
    }
  }
  // More to do: behind the other executors' tasks that wait.
  WorkerPool::Shared().Submit([state] { Drain(state); });
}

SerialExecutor::SerialExecutor(const std::weak_ptr<void>* keep_alive)
    : state_(std::make_shared<State>(keep_alive)) {}

SerialExecutor::~SerialExecutor() { Stop(); }

bool SerialExecutor::Post(Task task) {
  {
    std::lock_guard<std::mutex> lock(state_->mu);
    if (state_->stopped) return false;
    state_->tasks.push_back(std::move(task));
    if (state_->scheduled) return true;
    state_->scheduled = true;
  }
  WorkerPool::Shared().Submit([state = state_] { State::Drain(state); });
  return true;
}

void SerialExecutor::Stop() {
  std::deque<Task> dropped;
  std::unique_lock<std::mutex> lock(state_->mu);
  state_->stopped = true;
  dropped.swap(state_->tasks);
  const bool stopping = CallerIsStopping();
  while (state_->running && state_->thread != std::this_thread::get_id()) {
    if (stopping && state_->mark != nullptr && state_->mark->Stopping()) break;
    state_->idle.wait_for(lock, kRecheck);
  }
  lock.unlock();
  // The dropped tasks' captures are released outside the lock.
}

void SerialExecutor::Restart() {
  std::lock_guard<std::mutex> lock(state_->mu);
  state_->stopped = false;
}

bool SerialExecutor::IsCurrent() const {
  std::lock_guard<std::mutex> lock(state_->mu);
  return state_->running && state_->thread == std::this_thread::get_id();
}

}  // namespace tarn
