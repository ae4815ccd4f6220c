// A listener for every notification kind that prints each notification as
// one time-stamped line as it arrives, and remembers it so that a caller can
// wait for a particular one.
#ifndef TARN_TOOLS_NOTIFICATION_PRINTER_H_
#define TARN_TOOLS_NOTIFICATION_PRINTER_H_

#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "kivara/kivara.h"
#include "tools/json.h"
#include "tools/line_writer.h"
#include "tools/timestamp.h"

namespace tarn::tool {

struct Notification {
  enum class Kind { kError, kDevice, kOperation, kAlarm, kRec };
  Kind kind;
  long a = 0;        // error: code; device/operation/rec: channel; alarm: source
  long b = 0;        // device/operation/rec: status; alarm: message
  long c = 0;        // alarm: indication
  std::string text;  // error: message; alarm: device time
};

// The line printed for a notification, without the time stamp.
std::string Describe(const Notification& n);
// The same as one JSON object: {"time": time, "kind": "alarm", ...}; kind is
// error, camera, operation, alarm or recording.
Json DescribeJson(const Notification& n, const std::string& time);

class NotificationPrinter : public IKivaraListener {
 public:
  // Lines go to out, each starting with the time stamp and then prefix.
  // With remember false nothing is kept for WaitFor (a long watch).
  explicit NotificationPrinter(LineWriter& out, std::string prefix = {}, bool remember = true);

  // Registers this object for all five listener kinds of device; Detach
  // removes it again. The printer must outlive the device all the same: the
  // error listener may still be in a call when Detach returns.
  void Attach(CKivara& device);
  static void Detach(CKivara& device);

  // Each notification as one JSON object a line (DescribeJson) instead of
  // text. Set before Attach.
  void SetJsonLines(bool json) { json_ = json; }
  // Called once, on the library's thread, when the notifications stop
  // (NotificationsStopped turns true). Set before Attach.
  void SetOnStopped(std::function<void()> on_stopped) { on_stopped_ = std::move(on_stopped); }
  // After a new login: the notifications flow again.
  void Resume() { stopped_.store(false); }

  long OnError(long code, const char* text) override;
  long OnDeviceStatus(long channel, long status) override;
  long OnOperationStatus(long channel, long status) override;
  long OnAlarmStatus(long source, long message, const char* time, long indication) override;
  long OnRecCtrlStatus(long channel, long status) override;

  // Waits until a notification that matches has arrived since the last
  // Forget, for at most timeout_ms.
  bool WaitFor(const std::function<bool(const Notification&)>& match, int timeout_ms);
  void Forget();
  // True once an error has said that the session's status polls failed: the
  // library then sends no notifications until the next login.
  bool NotificationsStopped() const { return stopped_.load(); }

 private:
  void Add(Notification n);

  LineWriter& out_;
  const std::string prefix_;
  const bool remember_;
  bool json_ = false;
  std::function<void()> on_stopped_;
  std::atomic<bool> stopped_{false};
  std::mutex mu_;
  std::condition_variable arrived_;
  std::vector<Notification> seen_;
};

}  // namespace tarn::tool

#endif  // TARN_TOOLS_NOTIFICATION_PRINTER_H_
