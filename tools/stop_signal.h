// Waiting for SIGINT or SIGTERM. The handler only writes one byte into a
// pipe; the waiting thread reads it. Install blocks both signals in the
// calling thread, so that threads started after it (the library's) inherit
// the block and the signal is taken only by the thread in Wait. The
// previous handlers and mask come back when the object goes away.
#ifndef TARN_TOOLS_STOP_SIGNAL_H_
#define TARN_TOOLS_STOP_SIGNAL_H_

#include <signal.h>

namespace tarn::tool {

class StopSignal {
 public:
  StopSignal() = default;
  StopSignal(const StopSignal&) = delete;
  StopSignal& operator=(const StopSignal&) = delete;
  ~StopSignal();

  // Creates the pipe, installs the handlers and blocks the signals; false
  // when that fails. Call before starting any thread. Only one StopSignal
  // may be installed at a time.
  bool Install();
  // Blocks until SIGINT or SIGTERM has arrived (also one that arrived
  // before the call) and gives the signal number; or, with a timeout
  // (milliseconds, -1 none), until it has passed or Wake was called, and
  // gives 0.
  int Wait(int timeout_ms = -1);
  // Makes a Wait in progress (or the next one) return 0. Callable from any
  // thread.
  static void Wake();

 private:
  bool installed_ = false;
  sigset_t old_mask_{};
  struct sigaction old_int_ {};
  struct sigaction old_term_ {};
};

}  // namespace tarn::tool

#endif  // TARN_TOOLS_STOP_SIGNAL_H_
