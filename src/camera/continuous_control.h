// CamControl: continuous pan, tilt, zoom, focus and iris movement. Each
// accepted call becomes a job that sends its requests, once or every
// 500 ms, until a newer call for the same channel, the stop routine or a
// failed request ends it. The jobs run on the session's event loop (their
// requests and their cycle's timer); a failure goes to the error listener
// on an executor of the job's own, so that reports of several jobs never
// wait for one another.
//
// A newer call for a channel replaces its job: the old job stops, its
// request in flight is cancelled, and a stop request it had not had answered
// is sent by the newer job. Replaced jobs do not count toward the limit of
// live jobs, and a call that ends a movement is never refused for it. A stop
// request that fails leaves its movement held, so that the next call for the
// channel sends the stop again.
//
// Thread safety: CamControl may be called from several application threads
// at once, and together with Stop and Reset; the job list and the channels'
// slot-held flags belong to the loop, where every change to them is made.
// A job's error report may call Stop (from the error listener) and may even
// destroy this object: the stop then does not wait for that report, which
// touches only its job and the hub afterwards.
#ifndef TARN_CAMERA_CONTINUOUS_CONTROL_H_
#define TARN_CAMERA_CONTINUOUS_CONTROL_H_

#include <array>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <list>
#include <memory>
#include <mutex>

#include "camera/control_urls.h"
#include "core/serial_executor.h"
#include "core/session_core.h"
#include "kivara/kivara.h"
#include "platform/event_loop.h"

namespace tarn {

class ContinuousControl {
 public:
  static constexpr int kMaxLiveJobs = 64;
  static constexpr int kCycleMs = 500;

  // report_status receives (channel, 0) while pan, tilt or zoom moves; it
  // must not call the application (it runs on the loop).
  using StatusReporter = std::function<void(int32_t channel, int32_t status)>;
  ContinuousControl(SessionCore& core, StatusReporter report_status);
  ~ContinuousControl();
  ContinuousControl(const ContinuousControl&) = delete;
  ContinuousControl& operator=(const ContinuousControl&) = delete;

  // The loop the jobs run on; set once, before the first CamControl.
  void SetLoop(EventLoop* loop) { loop_ = loop; }

  long CamControl(const KivaraCamCtlInfo& info);

  // The stop routine's step: every job is told to stop, its request in
  // flight cancelled, and every job waited for (an error report in
  // progress included) and freed.
  void Stop();
  // At login: no jobs, and every slot of every channel released.
  void Reset();
  // Before a logout: waits, up to timeout_ms, for the jobs begun so far that
  // only end a movement (a call with every value zero) to send their
  // requests, so that a camera is not left moving. Jobs begun meanwhile are
  // not waited for; a stop ends the wait with the jobs.
  void FinishReleases(int timeout_ms);

  std::size_t LiveJobsForTesting();

 private:
  struct Job;
  // What a job's error report shares with this object and may outlive it.
  struct Hub {
    std::mutex mu;
    std::condition_variable changed;  // a job finished
  };

  // Loop thread.
  // Stops the unfinished jobs of the channel other than `by`, cancels their
  // requests in flight and gives their unanswered stop requests back to the
  // channel's held flags.
  void Replace(int32_t channel, const Job* by);
  std::size_t LiveJobs() const;
  void PurgeFinished();
  void BeginCycle(const std::shared_ptr<Job>& job);
  void SendNext(const std::shared_ptr<Job>& job);
  void Sent(const std::shared_ptr<Job>& job, uint32_t detail);
  void CycleWaited(const std::shared_ptr<Job>& job);
  // Ends the job: a failure of a job that was not told to stop is reported
  // first, on the executor.
  void End(const std::shared_ptr<Job>& job, uint32_t failure);
  // Any thread, under the hub's lock.
  static void FinishLocked(Job& job, Hub& hub);
  // Whether a stop made on this thread waits for the job (not its own
  // report, nor a report that stops the session while this stop runs on a
  // library thread). Under the hub's lock.
  static bool WaitsFor(const Job& job);

  // Whether a job may ever have been started: until then a stop, a reset
  // and the destructor have nothing to do on the loop, so that sessions that
  // never move a camera do not wait for their loop's turn when they end.
  // Called after the stop routine has left the logged-in state.
  bool Used() const;

  SessionCore& core_;
  StatusReporter report_status_;
  EventLoop* loop_ = nullptr;
  std::atomic<bool> used_{false};  // set by the first CamControl that reaches the loop
  std::shared_ptr<Hub> hub_;
  // Loop thread: the jobs, newest first, and the slot-held flags of each
  // channel (index = channel number).
  std::list<std::shared_ptr<Job>> jobs_;
  std::array<std::array<bool, kControlSlots>, kChannelSlots> held_{};
};

}  // namespace tarn

#endif  // TARN_CAMERA_CONTINUOUS_CONTROL_H_
