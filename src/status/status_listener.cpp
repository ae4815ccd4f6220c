#include "status/status_listener.h"

#include "platform/debug_trace.h"

namespace tarn {

bool StatusListener::Start() {
  stop_.Reset();
  ended_.Reset();
  return thread_.Start([this] { Run(); });
}

void StatusListener::Stop(int wait_ms) {
  if (!thread_.Joinable()) return;
  stop_.Set();
  if (!ended_.Wait(wait_ms)) Trace("ListenerThread did not end in time");
  // Joined in any case: the thread uses the session, which must outlive it.
  thread_.Join();
}

void StatusListener::Run() {
  Trace("ListenerThread_START");
  while (!stop_.Wait(kPollIntervalMs)) {
    if (core_.State() == kLoggedIn && core_.Notifying()) Poll();
  }
  ended_.Set();
  Trace("ListenerThread_END\n");
}

void StatusListener::Poll() {
  // The device polls (alarm, recording and connection status) are added here.
}

}  // namespace tarn
