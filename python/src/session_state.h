// What one Python session owns: the device handle, the two objects the
// library calls back, and the containers of its running searches. The
// calls in progress share it, so that closing the session on one thread
// never frees what a call on another thread still uses; the last share
// destroys the handle (which waits for the session's threads) and then
// the rest.
#ifndef TARN_PYTHON_SESSION_STATE_H_
#define TARN_PYTHON_SESSION_STATE_H_

#include <kivara/kivara.h>

#include <atomic>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>

#include "completion_bridge.h"
#include "listener_bridge.h"

namespace tarn::py {

// A search container as the session keeps it while its search runs: alive,
// and marked as being filled until the search's completion.
struct PendingSearch {
  std::shared_ptr<void> keep_alive;
  std::atomic<bool>* filling = nullptr;
};

class SessionState {
 public:
  SessionState();
  // Without the GIL: the handle's destruction waits for listener calls that
  // need it.
  ~SessionState();
  SessionState(const SessionState&) = delete;
  SessionState& operator=(const SessionState&) = delete;

  CKivara& device() { return *device_; }
  ListenerBridge& listeners() { return listeners_; }
  CompletionBridge& completions() { return completions_; }

  // The asynchronous searches in the order they were started; the library
  // runs one at a time, so they complete in that order.
  void AddPendingSearch(PendingSearch search);
  void DropPendingSearch(const void* keep_alive);  // a search the library refused
  // The oldest has ended: its token (the address of its container).
  uintptr_t CompletePendingSearch();

 private:
  ListenerBridge listeners_;
  CompletionBridge completions_;
  std::mutex search_lock_;
  std::deque<PendingSearch> searches_;
  std::optional<CKivara> device_;
};

// Drops a share of a state, without the GIL. The last share is destroyed at
// once, unless this thread is one of the library's, inside a call into the
// binding: the session must not be destroyed under that call, so it is
// handed to a thread of the binding's own that destroys it.
void ReleaseState(std::shared_ptr<SessionState>&& state);

// At exit, without the GIL: destroys what is still handed over and ends
// that thread.
void StopStateReaper();

}  // namespace tarn::py

#endif  // TARN_PYTHON_SESSION_STATE_H_
