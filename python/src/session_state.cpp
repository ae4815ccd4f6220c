#include "session_state.h"

#include <condition_variable>
#include <thread>
#include <vector>

#include "library_thread.h"
#include "python_alive.h"

namespace tarn::py {
namespace {

// Destroys the states handed over by library threads, one after another.
class StateReaper {
 public:
  void Take(std::shared_ptr<SessionState>&& state) {
    std::lock_guard<std::mutex> lock(lock_);
    queue_.push_back(std::move(state));
    if (!thread_.joinable() && !stopped_) thread_ = std::thread([this] { Run(); });
    wake_.notify_one();
  }

  void Stop() {
    {
      std::lock_guard<std::mutex> lock(lock_);
      stopped_ = true;
      wake_.notify_one();
    }
    if (thread_.joinable()) thread_.join();
    // Handed over after the thread ended (or with none started).
    std::vector<std::shared_ptr<SessionState>> left;
    {
      std::lock_guard<std::mutex> lock(lock_);
      left.swap(queue_);
    }
    left.clear();
  }

 private:
  void Run() {
    std::unique_lock<std::mutex> lock(lock_);
    for (;;) {
      wake_.wait(lock, [this] { return stopped_ || !queue_.empty(); });
      if (queue_.empty()) return;
      std::shared_ptr<SessionState> state = std::move(queue_.front());
      queue_.erase(queue_.begin());
      lock.unlock();
      state.reset();
      lock.lock();
    }
  }

  std::mutex lock_;
  std::condition_variable wake_;
  std::vector<std::shared_ptr<SessionState>> queue_;
  bool stopped_ = false;
  std::thread thread_;
};

StateReaper& Reaper() {
  static StateReaper* reaper = new StateReaper();  // used until the process ends
  return *reaper;
}

}  // namespace

SessionState::SessionState() : listeners_(this), completions_(this) {
  completions_.SetSearchEnd([this] { return CompletePendingSearch(); });
  device_.emplace();
  device_->SetOnErrorListener(&listeners_);
}

SessionState::~SessionState() {
  device_.reset();
  // Nothing calls the bridges any more; their Python objects go with the GIL
  // (or stay, once the interpreter has gone).
  std::lock_guard<std::mutex> lock(search_lock_);
  if (PythonAlive()) {
    pybind11::gil_scoped_acquire gil;
    listeners_.Clear();
    completions_.Clear();
  } else {
    listeners_.Abandon();
    completions_.Abandon();
  }
  searches_.clear();
}

void SessionState::AddPendingSearch(PendingSearch search) {
  std::lock_guard<std::mutex> lock(search_lock_);
  searches_.push_back(std::move(search));
}

void SessionState::DropPendingSearch(const void* keep_alive) {
  std::lock_guard<std::mutex> lock(search_lock_);
  for (auto it = searches_.begin(); it != searches_.end(); ++it) {
    if (it->keep_alive.get() == keep_alive) {
      it->filling->store(false, std::memory_order_release);
      searches_.erase(it);
      return;
    }
  }
}

uintptr_t SessionState::CompletePendingSearch() {
  PendingSearch done;
  {
    std::lock_guard<std::mutex> lock(search_lock_);
    if (searches_.empty()) return 0;
    done = std::move(searches_.front());
    searches_.pop_front();
  }
  done.filling->store(false, std::memory_order_release);
  return reinterpret_cast<uintptr_t>(done.keep_alive.get());
}

void ReleaseState(std::shared_ptr<SessionState>&& state) {
  if (!state) return;
  // Whether this share is the last cannot be known for sure while other
  // threads drop theirs, so a library thread always hands it over.
  if (InLibraryCall()) {
    Reaper().Take(std::move(state));
    return;
  }
  state.reset();
}

void StopStateReaper() { Reaper().Stop(); }

}  // namespace tarn::py
