/*
 * Prints each callback as it arrives and records it as text, so that another thread can wait for a
 * particular call.
 */
#include "tools/completion_log.h"

#include <algorithm>
#include <chrono>

#include "tools/notification_printer.h"
#include "tools/timestamp.h"

namespace tarn::tool {

long CompletionLog::OnAlarmOperation() {
  Add("OnAlarmOperation()");
  return 0;
}

long CompletionLog::OnRecControl(long channel) {
  Add("OnRecControl(" + std::to_string(channel) + ")");
  return 0;
}

long CompletionLog::OnCamOperation(long channel) {
  Add("OnCamOperation(" + std::to_string(channel) + ")");
  return 0;
}

void CompletionLog::Add(const std::string& call) {
  // Written before locking, so slow output doesn't block a waiter.
  out_.Write(LocalTimestamp() + "  callback " + call + "\n");
  std::lock_guard<std::mutex> lock(mu_);
  calls_.push_back(call);
  arrived_.notify_all();
}

bool CompletionLog::WaitFor(const std::string& call, int timeout_ms) {
  std::unique_lock<std::mutex> lock(mu_);
  // The list is searched before waiting, so a call that came earlier returns true at once.
  return arrived_.wait_for(lock, std::chrono::milliseconds(timeout_ms),
                           [&] { return std::find(calls_.begin(), calls_.end(), call) != calls_.end(); });
}

}  // namespace tarn::tool
