// CamControl: continuous pan, tilt, zoom, focus and iris movement. Each
// accepted call becomes a job with its own thread and channel that sends the
// job's requests, once or every 500 ms, until a newer call for the same
// channel, the stop routine or a failed request ends it.
//
// A newer call for a channel replaces its job: the old job stops, its
// request in flight is cancelled, a stop request it had not had answered is
// sent by the newer job, and the newer job sends only once the old job's
// request has ended. Replaced jobs do not count toward the limit of live
// jobs, and a call that ends a movement is never refused for it.
//
// Thread safety: CamControl may be called from several application threads
// at once, and together with Stop and Reset; the job list and the channels'
// slot-held flags are guarded by one lock that no application code runs
// under. A job's thread may call Stop (from the error listener) and may even
// destroy this object: it then no longer waits for, or touches, itself.
#ifndef TARN_CAMERA_CONTINUOUS_CONTROL_H_
#define TARN_CAMERA_CONTINUOUS_CONTROL_H_

#include <array>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <list>
#include <memory>
#include <mutex>

#include "camera/control_urls.h"
#include "core/session_core.h"
#include "kivara/kivara.h"

namespace tarn {

class ContinuousControl {
 public:
  static constexpr int kMaxLiveJobs = 64;
  static constexpr int kCycleMs = 500;

  // report_status receives (channel, 0) while pan, tilt or zoom moves.
  using StatusReporter = std::function<void(int32_t channel, int32_t status)>;
  ContinuousControl(SessionCore& core, StatusReporter report_status);
  ~ContinuousControl();
  ContinuousControl(const ContinuousControl&) = delete;
  ContinuousControl& operator=(const ContinuousControl&) = delete;

  long CamControl(const KivaraCamCtlInfo& info);

  // The stop routine's step: every job is told to stop, its request in
  // flight cancelled, and every job waited for and freed.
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
  // What a job's thread shares with this object and may outlive it.
  struct Hub {
    std::mutex mu;
    std::condition_variable changed;  // a job finished or left its request
  };

  void RunJob(const std::shared_ptr<Job>& job);
  // Stops the unfinished jobs of the channel other than `by`, cancels their
  // requests in flight and gives their unanswered stop requests back to the
  // channel's held flags. With `by`, they become its replaced jobs. Under
  // the hub's lock.
  void ReplaceLocked(int32_t channel, const std::shared_ptr<Job>& by);
  // Jobs that neither finished nor were stopped. Under the hub's lock.
  std::size_t LiveJobsLocked() const;
  // Takes the finished jobs out of the list; the caller joins them once the
  // lock is released. Under the hub's lock.
  std::list<std::shared_ptr<Job>> TakeFinishedLocked();

  SessionCore& core_;
  StatusReporter report_status_;
  std::shared_ptr<Hub> hub_;
  // Guarded by the hub's lock: the jobs, newest first, and the slot-held
  // flags of each channel (index = channel number).
  std::list<std::shared_ptr<Job>> jobs_;
  std::array<std::array<bool, kControlSlots>, kChannelSlots> held_{};
};

}  // namespace tarn

#endif  // TARN_CAMERA_CONTINUOUS_CONTROL_H_
