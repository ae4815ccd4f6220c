// Helpers shared by the tests: a default parameter record, a listener that
// records what it is told, and reading the last error of a CKivara.
#ifndef TARN_TESTS_SUPPORT_KIVARA_TEST_UTIL_H_
#define TARN_TESTS_SUPPORT_KIVARA_TEST_UTIL_H_

#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "kivara/kivara.h"

namespace tarn::testing {

// Parameters that SetParameter accepts: a camera on 127.0.0.1:port.
KivaraNetworkParam DefaultParams(long device_type = 2, long port = 80);

struct LastError {
  long code = 0;
  std::string text;
};
LastError LastErrorOf(CKivara& kivara);

// The request target with the time values of "TEMP=" and "page=" replaced
// by "N", so that it can be compared with a fixed text.
std::string MaskTimes(const std::string& target);

// Records every notification with the thread it came on.
class RecordingListener : public IKivaraListener {
 public:
  struct Call {
    std::string kind;  // "error", "device", "operation", "alarm", "rec"
    long a = 0, b = 0, c = 0;
    std::string text;
    std::thread::id thread;
  };

  long OnError(long code, const char* text) override;
  long OnDeviceStatus(long channel, long status) override;
  long OnOperationStatus(long channel, long status) override;
  long OnAlarmStatus(long source, long message, const char* time, long indication) override;
  long OnRecCtrlStatus(long channel, long status) override;

  std::vector<Call> Calls() const;
  std::vector<Call> CallsOf(const std::string& kind) const;
  // Waits until at least n calls of kind have arrived.
  bool WaitFor(const std::string& kind, std::size_t n, int timeout_ms) const;
  void Clear();

 private:
  void Add(Call call);
  mutable std::mutex mu_;
  mutable std::condition_variable cv_;
  std::vector<Call> calls_;
};

}  // namespace tarn::testing

#endif  // TARN_TESTS_SUPPORT_KIVARA_TEST_UTIL_H_
