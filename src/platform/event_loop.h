// An event loop: one thread that drives many HTTP transfers at once through
// one multi handle of the HTTP library, fires timers, and runs work that
// other threads post to it. The periodic work of many sessions shares a few
// of them instead of a thread each.
//
// Nothing that runs on a loop may block or call application code: the
// timers, transfer ends and posted tasks are short steps of the owners'
// state machines, which hand anything else to other threads.
//
// Thread-safety: Post, RunSync, IsCurrent and Stop may be called from any
// thread (Stop not from the loop itself); Schedule, Cancel, Add and Remove
// only on the loop's thread (from a timer, a transfer's end or a posted
// task). A timer and a transfer client must stay alive while they are
// scheduled or added; an owner that ends takes them off with RunSync first.
#ifndef TARN_PLATFORM_EVENT_LOOP_H_
#define TARN_PLATFORM_EVENT_LOOP_H_

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/thread.h"

namespace tarn {

class HttpAuthMemory;
class HttpTransfer;
struct HttpRequest;

// A timer of a loop, owned by whoever schedules it; fire runs on the loop.
class LoopTimer {
 public:
  explicit LoopTimer(std::function<void()> fire) : fire_(std::move(fire)) {}
  LoopTimer(const LoopTimer&) = delete;
  LoopTimer& operator=(const LoopTimer&) = delete;
  bool Scheduled() const { return index_ != kNotScheduled; }

 private:
  friend class EventLoop;
  static constexpr std::size_t kNotScheduled = static_cast<std::size_t>(-1);
  std::function<void()> fire_;
  int64_t due_ = 0;
  uint64_t order_ = 0;  // timers due at the same moment fire in scheduling order
  std::size_t index_ = kNotScheduled;
};

// What a transfer added to a loop reports to.
class TransferClient {
 public:
  // The library has ended the transfer with code (a CURLcode); the handle
  // is out of the loop's multi handle already. On the loop's thread.
  virtual void OnTransferDone(int code) = 0;

 protected:
  ~TransferClient() = default;
};

class EventLoop {
 public:
  using Task = std::function<void()>;

  EventLoop();
  ~EventLoop();
  EventLoop(const EventLoop&) = delete;
  EventLoop& operator=(const EventLoop&) = delete;

  // Starts the loop's thread; false when the HTTP library or the thread
  // cannot be had.
  bool Start();
  // Runs what was posted before, then ends the thread and joins it. Every
  // owner has taken its timers and transfers off before.
  void Stop();

  // Runs task on the loop, after what was posted before. False (task
  // dropped) when the loop is not running.
  bool Post(Task task);
  // Runs task on the loop and returns once it has run; on the loop's own
  // thread it runs at once. False when the loop is not running.
  bool RunSync(const std::function<void()>& task);
  // The caller is the loop's thread.
  bool IsCurrent() const;

  // Loop thread only. Schedules timer (again) to fire at due (MonotonicMs).
  void Schedule(LoopTimer* timer, int64_t due);
  void Cancel(LoopTimer* timer);
  // Loop thread only. Drives handle (a CURL* set up by HttpTransfer::Begin)
  // until the library ends it, then calls client. False when the multi
  // handle refuses it (nothing is called).
  bool Add(void* handle, TransferClient* client);
  // Takes handle off at once; its client is not called.
  void Remove(void* handle);

  // Loop thread only: what the exchanges of the loop share, so that an
  // exchange neither sets up the HTTP library's handle nor takes a body
  // buffer anew. A transfer keeps what it learnt of a device's
  // authentication only for the session memory it learnt it with: one that
  // comes from another session (or none) has forgotten it. One that learnt
  // nothing serves any session; of those, one set up for the request's
  // server is taken first, so that nothing is set up anew.
  std::unique_ptr<HttpTransfer> TakeTransfer(const HttpRequest& request,
                                             const std::shared_ptr<HttpAuthMemory>& memory);
  void GiveTransfer(std::unique_ptr<HttpTransfer> transfer, const std::shared_ptr<HttpAuthMemory>& memory);
  std::string TakeBuffer();
  void GiveBuffer(std::string buffer);

  // Figures for tests and measurements; loop thread only.
  std::size_t TransfersForTesting() const { return transfers_; }

 private:
  void Run();
  bool RunPosted();  // false once the loop has been told to end
  void FireDue(int64_t now);
  int WaitMs(int64_t now) const;
  // The timer heap, ordered by (due, order).
  bool Earlier(const LoopTimer* a, const LoopTimer* b) const;
  void SiftUp(std::size_t i);
  void SiftDown(std::size_t i);
  void Place(std::size_t i, LoopTimer* timer);
  void RemoveAt(std::size_t i);

  void* multi_ = nullptr;
  Thread thread_;

  std::mutex mu_;
  std::vector<Task> posted_;  // under mu_
  bool running_ = false;      // under mu_: Post accepts work
  bool quit_ = false;         // under mu_

  // Loop thread only.
  std::vector<Task> batch_;
  std::vector<LoopTimer*> timers_;
  uint64_t next_order_ = 0;
  std::size_t transfers_ = 0;
  struct IdleTransfer {
    std::unique_ptr<HttpTransfer> transfer;
    std::weak_ptr<HttpAuthMemory> learnt_with;
  };
  std::vector<IdleTransfer> idle_transfers_;
  std::vector<std::string> idle_buffers_;
};

}  // namespace tarn

#endif  // TARN_PLATFORM_EVENT_LOOP_H_
