#include "status/status_listener.h"

#include "core/device_request.h"
#include "platform/debug_trace.h"
#include "status/status_poller.h"

namespace tarn {
namespace {

constexpr const char* kAsStatusUrl = "/cgi-bin/status.cgi?UID=%s&HTML=as_status.html&TEMP=%ld";
constexpr const char* kSdkStatusUrl = "/cgi-bin/status.cgi?UID=%s&HTML=sdk_status.html&TEMP=%ld";

}  // namespace

std::string AsStatusUrl(const std::string& uid) { return Format(kAsStatusUrl, uid.c_str(), TempValue()); }
std::string SdkStatusUrl(const std::string& uid) { return Format(kSdkStatusUrl, uid.c_str(), TempValue()); }

bool StatusListener::Start(EventLoop* loop) {
  if (loop == nullptr || poller_) return false;
  auto poller = std::make_shared<StatusPoller>(core_, info_, *loop);
  if (!loop->Post([poller] { poller->LockedTick(); })) return false;
  poller_ = std::move(poller);
  Trace("ListenerThread_START");
  return true;
}

void StatusListener::Stop() {
  if (!poller_) return;
  std::shared_ptr<StatusPoller> poller = poller_;
  bool first = false;
  bool fetching = false;
  {
    // No step is running once the lock is had, and every later step sees
    // the mark and does nothing: the poll no longer touches the session.
    std::lock_guard<std::mutex> lock(poller->step_mu);
    first = !poller->stopped.exchange(true);
    fetching = poller->phase == StatusPoller::Phase::kFetching;
  }
  // An exchange in progress is cancelled on the loop before this returns,
  // so that nothing of it is sent afterwards. Between polls only the timer
  // is left for the loop to drop, which it does in its own time (the task
  // keeps the poller), so that a session ending does not wait for a busy
  // loop's turn.
  auto stop_on_loop = [poller] { poller->StopOnLoop(); };
  if (fetching || !poller->loop.Post(stop_on_loop)) poller->loop.RunSync(stop_on_loop);
  // Then the report in progress on the executor, if any, is waited for (by
  // every stop made meanwhile).
  poller->executor.Stop();
  if (first) Trace("ListenerThread_END\n");
}

void StatusListener::Quiesce() {
  if (!poller_ || poller_->stopped.load()) return;
  StatusPoller* poller = poller_.get();
  poller->loop.RunSync([poller] {
    std::lock_guard<std::mutex> lock(poller->step_mu);
    poller->Quiesce();
  });
}

}  // namespace tarn
