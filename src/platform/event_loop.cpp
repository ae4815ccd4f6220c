#include "platform/event_loop.h"

#include <curl/curl.h>

#include <algorithm>
#include <condition_variable>

#include "platform/clock.h"
#include "platform/http_transfer.h"

namespace tarn {
namespace {

// The loop whose thread this is, if any.
thread_local const EventLoop* t_loop = nullptr;

// With nothing to wait for, the loop still looks again now and then.
constexpr int kIdleWaitMs = 60000;
// In a round where many exchanges end, the posted work runs after each
// this many of them.
constexpr int kEndsBetweenPosted = 16;

// Idle transfers and buffers kept at most. (Keeping as many as a wave of
// polls had at once, hundreds, was tried: it saved about one allocation
// per exchange, but with many sessions the polls took longer.)
constexpr std::size_t kMaxIdleTransfers = 64;
constexpr std::size_t kMaxIdleBuffers = 64;
// How many of the newest idle transfers a taker looks at for its session's
// own or one set up for its server.
constexpr std::size_t kTransferScan = 16;

bool SameMemory(const std::weak_ptr<HttpAuthMemory>& learnt, const std::shared_ptr<HttpAuthMemory>& memory) {
  // Compared by owner: a memory that ended cannot come back at the same
  // place while the weak pointer keeps its control block.
  return memory && !learnt.expired() && !learnt.owner_before(memory) && !memory.owner_before(learnt);
}

CURLM* Multi(void* multi) { return static_cast<CURLM*>(multi); }

}  // namespace

EventLoop::EventLoop() = default;

EventLoop::~EventLoop() {
  Stop();
  idle_transfers_.clear();
  if (multi_ != nullptr) curl_multi_cleanup(Multi(multi_));
}

std::unique_ptr<HttpTransfer> EventLoop::TakeTransfer(const HttpRequest& request,
                                                      const std::shared_ptr<HttpAuthMemory>& memory) {
  if (idle_transfers_.empty()) return std::make_unique<HttpTransfer>();
  std::size_t pick = idle_transfers_.size() - 1;
  bool own = false;
  bool set_up = false;
  for (std::size_t n = 0; n < kTransferScan && n < idle_transfers_.size(); ++n) {
    const std::size_t i = idle_transfers_.size() - 1 - n;
    const IdleTransfer& idle = idle_transfers_[i];
    if (SameMemory(idle.learnt_with, memory)) {
      pick = i;
      own = true;
      break;
    }
    if (!set_up && !idle.transfer->Learnt() && idle.transfer->PreparedFor(request)) {
      pick = i;
      set_up = true;
    }
  }
  IdleTransfer idle = std::move(idle_transfers_[pick]);
  idle_transfers_.erase(idle_transfers_.begin() + static_cast<std::ptrdiff_t>(pick));
  if (!own && idle.transfer->Learnt()) idle.transfer->Forget();
  return std::move(idle.transfer);
}

void EventLoop::GiveTransfer(std::unique_ptr<HttpTransfer> transfer, const std::shared_ptr<HttpAuthMemory>& memory) {
  if (!transfer || !transfer->Ready() || idle_transfers_.size() >= kMaxIdleTransfers) return;
  idle_transfers_.push_back(IdleTransfer{std::move(transfer), memory});
}

std::string EventLoop::TakeBuffer() {
  if (idle_buffers_.empty()) return {};
  std::string buffer = std::move(idle_buffers_.back());
  idle_buffers_.pop_back();
  return buffer;
}

void EventLoop::GiveBuffer(std::string buffer) {
  if (buffer.capacity() == 0 || idle_buffers_.size() >= kMaxIdleBuffers) return;
  buffer.clear();
  idle_buffers_.push_back(std::move(buffer));
}

bool EventLoop::Start() {
  if (!HttpLibraryReady()) return false;
  if (multi_ == nullptr) multi_ = curl_multi_init();
  if (multi_ == nullptr) return false;
  std::lock_guard<std::mutex> lock(mu_);
  if (running_) return true;
  quit_ = false;
  running_ = true;
  if (!thread_.Start([this] { Run(); })) {
    running_ = false;
    return false;
  }
  return true;
}

void EventLoop::Stop() {
  {
    std::lock_guard<std::mutex> lock(mu_);
    if (!running_) return;
    running_ = false;
    quit_ = true;
  }
  curl_multi_wakeup(Multi(multi_));
  thread_.Join();
}

bool EventLoop::Post(Task task) {
  bool wake = false;
  {
    std::lock_guard<std::mutex> lock(mu_);
    if (!running_) return false;
    // One wake-up for a batch: the loop takes every task posted before it
    // looks at the queue.
    wake = posted_.empty();
    posted_.push_back(std::move(task));
  }
  if (wake) curl_multi_wakeup(Multi(multi_));
  return true;
}

bool EventLoop::RunSync(const std::function<void()>& task) {
  if (IsCurrent()) {
    task();
    return true;
  }
  std::mutex mu;
  std::condition_variable cv;
  bool done = false;
  const bool posted = Post([&] {
    task();
    std::lock_guard<std::mutex> lock(mu);
    done = true;
    cv.notify_all();
  });
  if (!posted) return false;
  std::unique_lock<std::mutex> lock(mu);
  cv.wait(lock, [&] { return done; });
  return true;
}

bool EventLoop::IsCurrent() const { return t_loop == this; }

bool EventLoop::RunPosted() {
  bool quit = false;
  {
    std::lock_guard<std::mutex> lock(mu_);
    batch_.swap(posted_);
    quit = quit_;
  }
  for (Task& task : batch_) task();
  batch_.clear();
  return !quit;
}

bool EventLoop::Earlier(const LoopTimer* a, const LoopTimer* b) const {
  return a->due_ < b->due_ || (a->due_ == b->due_ && a->order_ < b->order_);
}

void EventLoop::Place(std::size_t i, LoopTimer* timer) {
  timers_[i] = timer;
  timer->index_ = i;
}

void EventLoop::SiftUp(std::size_t i) {
  LoopTimer* timer = timers_[i];
  while (i > 0) {
    const std::size_t parent = (i - 1) / 2;
    if (!Earlier(timer, timers_[parent])) break;
    Place(i, timers_[parent]);
    i = parent;
  }
  Place(i, timer);
}

void EventLoop::SiftDown(std::size_t i) {
  LoopTimer* timer = timers_[i];
  const std::size_t n = timers_.size();
  for (;;) {
    std::size_t child = 2 * i + 1;
    if (child >= n) break;
    if (child + 1 < n && Earlier(timers_[child + 1], timers_[child])) ++child;
    if (!Earlier(timers_[child], timer)) break;
    Place(i, timers_[child]);
    i = child;
  }
  Place(i, timer);
}

void EventLoop::RemoveAt(std::size_t i) {
  LoopTimer* removed = timers_[i];
  LoopTimer* last = timers_.back();
  timers_.pop_back();
  removed->index_ = LoopTimer::kNotScheduled;
  if (removed == last) return;
  Place(i, last);
  SiftDown(i);
  SiftUp(last->index_);
}

void EventLoop::Schedule(LoopTimer* timer, int64_t due) {
  if (timer->Scheduled()) RemoveAt(timer->index_);
  timer->due_ = due;
  timer->order_ = next_order_++;
  timers_.push_back(timer);
  timer->index_ = timers_.size() - 1;
  SiftUp(timer->index_);
}

void EventLoop::Cancel(LoopTimer* timer) {
  if (timer->Scheduled()) RemoveAt(timer->index_);
}

void EventLoop::FireDue(int64_t now) {
  // A timer that a fire schedules again for now waits for the next round.
  const uint64_t before = next_order_;
  while (!timers_.empty() && timers_[0]->due_ <= now && timers_[0]->order_ < before) {
    LoopTimer* timer = timers_[0];
    RemoveAt(0);
    timer->fire_();
  }
}

int EventLoop::WaitMs(int64_t now) const {
  if (timers_.empty()) return kIdleWaitMs;
  return static_cast<int>(std::clamp<int64_t>(timers_[0]->due_ - now, 0, kIdleWaitMs));
}

bool EventLoop::Add(void* handle, TransferClient* client) {
  auto* easy = static_cast<CURL*>(handle);
  if (curl_easy_setopt(easy, CURLOPT_PRIVATE, static_cast<void*>(client)) != CURLE_OK) return false;
  if (curl_multi_add_handle(Multi(multi_), easy) != CURLM_OK) return false;
  ++transfers_;
  return true;
}

void EventLoop::Remove(void* handle) {
  if (curl_multi_remove_handle(Multi(multi_), static_cast<CURL*>(handle)) == CURLM_OK && transfers_ > 0) --transfers_;
}

void EventLoop::Run() {
  t_loop = this;
  CURLM* multi = Multi(multi_);
  while (RunPosted()) {
    FireDue(MonotonicMs());
    int running = 0;
    curl_multi_perform(multi, &running);
    int queued = 0;
    int ended = 0;
    while (CURLMsg* msg = curl_multi_info_read(multi, &queued)) {
      if (msg->msg != CURLMSG_DONE) continue;
      CURL* easy = msg->easy_handle;
      const int code = static_cast<int>(msg->data.result);
      void* client = nullptr;
      curl_easy_getinfo(easy, CURLINFO_PRIVATE, &client);
      curl_multi_remove_handle(multi, easy);
      --transfers_;
      // The client may add the handle again, or others: the messages read
      // so far stay valid, later ones are read in the next round.
      if (client != nullptr) static_cast<TransferClient*>(client)->OnTransferDone(code);
      // Work posted meanwhile (a stop waiting in RunSync, a CamControl)
      // runs between the ends of a busy round too, not only once the round
      // is over, so that its wait stays short however many exchanges end
      // at once. (A transfer it takes off loses its message, if any, with
      // it.)
      if (++ended % kEndsBetweenPosted == 0) RunPosted();
    }
    bool more_posted = false;
    {
      std::lock_guard<std::mutex> lock(mu_);
      more_posted = !posted_.empty() || quit_;
    }
    // Returns on socket activity, the library's own timers, a wake-up from
    // Post, or the next timer of the loop.
    curl_multi_poll(multi, nullptr, 0, more_posted ? 0 : WaitMs(MonotonicMs()), nullptr);
  }
  // Owners take their transfers and timers off before the loop ends.
  t_loop = nullptr;
}

}  // namespace tarn
