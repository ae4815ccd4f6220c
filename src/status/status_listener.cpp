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
  if (!loop->Post([poller] { poller->Tick(); })) return false;
  poller_ = std::move(poller);
  Trace("ListenerThread_START");
  return true;
}

void StatusListener::Stop() {
  if (!poller_) return;
  std::shared_ptr<StatusPoller> poller = poller_;
  const bool first = !poller->stopped.exchange(true);
  // The loop lets go of the poller first; then the report in progress on
  // the executor, if any, is waited for (by every stop made meanwhile).
  poller->loop.RunSync([&] { poller->StopOnLoop(); });
  poller->executor.Stop();
  if (first) Trace("ListenerThread_END\n");
}

void StatusListener::Quiesce() {
  if (!poller_ || poller_->stopped.load()) return;
  StatusPoller* poller = poller_.get();
  poller->loop.RunSync([poller] { poller->Quiesce(); });
}

}  // namespace tarn
