// Manual-reset event: stays signalled from Set until Reset. Waits take a
// time-out in milliseconds; a negative time-out waits without limit.
#ifndef TARN_PLATFORM_EVENT_H_
#define TARN_PLATFORM_EVENT_H_

#include <condition_variable>
#include <initializer_list>
#include <mutex>
#include <vector>

namespace tarn {

class Event {
 public:
  Event() = default;
  Event(const Event&) = delete;
  Event& operator=(const Event&) = delete;

  void Set();
  void Reset();
  bool IsSet() const;
  // True when the event is (or becomes) signalled within timeout_ms.
  bool Wait(int timeout_ms);

 private:
  friend int WaitAny(std::initializer_list<Event*> events, int timeout_ms);
  struct Waiter;

  mutable std::mutex mu_;
  std::condition_variable cv_;
  bool signalled_ = false;
  std::vector<Waiter*> waiters_;
};

// Waits until one of the events is signalled. Returns the index of the first
// signalled event in the list, or -1 when the time-out passed.
int WaitAny(std::initializer_list<Event*> events, int timeout_ms);

}  // namespace tarn

#endif  // TARN_PLATFORM_EVENT_H_
