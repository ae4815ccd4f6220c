// An IAppDeviceCB that says when an asynchronous operation has finished and
// lets the caller wait for it.
#ifndef TARN_TOOLS_COMPLETION_LOG_H_
#define TARN_TOOLS_COMPLETION_LOG_H_

#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

#include "kivara/kivara.h"
#include "tools/line_writer.h"

namespace tarn::tool {

class CompletionLog : public IAppDeviceCB {
 public:
  explicit CompletionLog(LineWriter& out) : out_(out) {}

  long OnAlarmOperation() override;
  long OnRecControl(long channel) override;
  long OnCamOperation(long channel) override;

  // Waits until the completion named e.g. "OnAlarmOperation()" or
  // "OnRecControl(2)" or "OnCamOperation(1)" has been called, for at most timeout_ms.
  bool WaitFor(const std::string& call, int timeout_ms);

 private:
  void Add(const std::string& call);

  LineWriter& out_;
  std::mutex mu_;
  std::condition_variable arrived_;
  std::vector<std::string> calls_;
};

}  // namespace tarn::tool

#endif  // TARN_TOOLS_COMPLETION_LOG_H_
