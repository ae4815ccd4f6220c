// The status poll of one session as a state machine on an event loop: a
// tick every second fetches the status pages and the connected-camera pages
// through the loop, and what changed goes to the session's listeners as a
// task of its own executor, never on the loop. The next step waits for that
// task, so that a poll's reports come in order and before the next poll's.
//
// Loop thread: the tick, the fetches and the decisions, each step under the
// step lock, so that a stop made on another thread knows that no step is
// running and which phase the poll is in. Executor: the listener and
// error-listener calls. The fields of a poll in progress are
// handed between the two with the task (the loop leaves them alone while
// the task runs). Private to the status listener.
#ifndef TARN_STATUS_STATUS_POLLER_H_
#define TARN_STATUS_STATUS_POLLER_H_

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "core/serial_executor.h"
#include "core/session_core.h"
#include "identity/device_info.h"
#include "platform/event_loop.h"
#include "status/status_value.h"
#include "transport/loop_request.h"

namespace tarn {

struct StatusPoller : std::enable_shared_from_this<StatusPoller> {
  static constexpr int kPollIntervalMs = 1000;

  StatusPoller(SessionCore& core, DeviceInfoService& info, EventLoop& loop);

  // Loop thread: the steps that begin with a timer, a posted task or an
  // exchange's end take the step lock first (the Locked forms).
  void LockedTick();
  void Tick();
  // The stop routine's step: the fetch in progress is cancelled and the poll
  // ends; one whose reports are running ends once they have.
  void Quiesce();
  // For good: nothing of this poller runs on the loop after it.
  void StopOnLoop();

  // What the fetch in progress is for.
  enum class Page { kAsStatus, kSdkStatus, kInfoPage, kHdrInfo, kNetInfo };
  void Fetch(Page page, const std::string& url);
  void Fetched(uint32_t detail);
  void OnAsStatus(int32_t code);
  void OnSdkStatus(int32_t code);
  void StatusStep();
  void Connections();
  void OnConnectionPage(int32_t code);
  void ConnectionStep();
  // A failed status fetch or alarm lookup: reported, and the notifications
  // of this login turned off, on the executor.
  void Failed(int32_t code);
  void EndPoll();
  // Hands task to the executor; then continues with next on the loop.
  enum class Next { kConnections, kEnd };
  void Report(void (StatusPoller::*task)(), Next next);
  void Continue(Next next);

  // Executor: the reports of a poll.
  void ReportStatus();
  void ReportConnections();
  void ReportFailure();
  // Whether a report of this poll may still reach the listeners.
  bool Current() const;

  SessionCore& core;
  DeviceInfoService& info;
  EventLoop& loop;
  SerialExecutor executor;
  LoopTimer tick;
  LoopRequest request;
  std::atomic<bool> stopped{false};
  // Held through every step on the loop; a stop sets stopped under it.
  std::mutex step_mu;

  // Loop thread, and the executor while a report task runs.
  enum class Phase { kWaiting, kFetching, kReporting } phase = Phase::kWaiting;
  bool quiesced = false;  // the stop routine came during this poll
  uint64_t epoch = 0;     // the notification epoch the poll belongs to
  uint64_t settings_epoch = 0;
  bool have_settings = false;
  ExchangeSettings settings;
  std::string uid;
  Page page = Page::kAsStatus;
  Fn fn = Fn::kListenerThread;
  std::string held;  // a page kept past the next fetch (as_status, hdrinfo)

  // What the reports of this poll tell.
  bool has_alarm = false;
  bool camera_alarm = false;
  AlarmValues alarm;
  std::string alarm_time;
  int32_t rec_channels = 0;
  int32_t rec[kChannelSlots] = {};
  bool rec_found[kChannelSlots] = {};
  int32_t failure = 0;     // Failed's error
  int32_t cam_error = 0;   // the connected-camera query's error, or 0
  int32_t watched = 0;     // channels whose connection is watched
  std::string mask;
  DeviceInfoService::CamQuery query;
  // The connected-camera records' channel and status, kept from poll to poll.
  struct Seen {
    long channel = 0;
    int32_t status = 0;
  };
  Seen seen[kChannelSlots] = {};
};

}  // namespace tarn

#endif  // TARN_STATUS_STATUS_POLLER_H_
