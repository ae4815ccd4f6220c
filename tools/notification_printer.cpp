/*
 * Turns the library's listener callbacks into printed lines and, on request, into a history that
 * can be waited on. Each callback packs its arguments into a Notification and hands it to Add,
 * which formats it with Describe or DescribeJson, writes it through the shared LineWriter and
 * stores it in seen_ when remember_ is set. WaitFor sleeps on arrived_ until seen_ holds a match,
 * and Forget empties it. OnError also records the end of the status polls in stopped_. mu_ guards
 * seen_ only; lines are serialised by the LineWriter's own mutex.
 */
#include "tools/notification_printer.h"

#include <chrono>

#include "kivara/kivara_values.h"
#include "tools/device_summary.h"
#include "tools/device_text.h"
#include "tools/operation_status.h"
#include "tools/timestamp.h"

namespace tarn::tool {
namespace {

std::string AlarmIndicationName(long indication) {
  switch (indication) {
    case kivara::alarm_indication::kNone:
      return "no alarm";
    case kivara::alarm_indication::kAlarm:
      return "alarm";
    case kivara::alarm_indication::kNotReported:
      return "not reported by this device";
    default:
      return "indication " + std::to_string(indication);
  }
}

std::string OperationName(long status) { return OperationStatusName(status, "status " + std::to_string(status)); }

std::string RecordingName(long status) {
  switch (status) {
    case kivara::recording::kNotRecording:
      return "not recording";
    case kivara::recording::kRecording:
      return "recording";
    default:
      return "status " + std::to_string(status);
  }
}

}  // namespace

// What a, b and c mean depends on kind: a = 2 begins the line "operation channel 2: " for
// kOperation, but is the error code for kError.
std::string Describe(const Notification& n) {
  switch (n.kind) {
    case Notification::Kind::kError:
      return "error " + std::to_string(n.a) + ": " + Printable(n.text);
    case Notification::Kind::kDevice:
      return "camera channel " + std::to_string(n.a) + ": " + CameraStatusName(n.b) + " (" + std::to_string(n.b) + ")";
    case Notification::Kind::kOperation:
      return "operation channel " + std::to_string(n.a) + ": " + OperationName(n.b);
    case Notification::Kind::kAlarm:
      return "alarm: " + AlarmIndicationName(n.c) + ", source " + std::to_string(n.a) + ", message " +
             std::to_string(n.b) + ", indication " + std::to_string(n.c) + ", device time " + Printable(n.text);
    case Notification::Kind::kRec:
      return "recording channel " + std::to_string(n.a) + ": " + RecordingName(n.b) + " (" + std::to_string(n.b) + ")";
  }
  return {};
}

// The names written for kind differ from the enumerators: kDevice becomes "camera" and kRec
// "recording". The codes stay numbers, with their words beside them in "meaning", except for
// errors, which carry the library's text.
Json DescribeJson(const Notification& n, const std::string& time) {
  Json line = Json::object();
  line["time"] = time;
  switch (n.kind) {
    case Notification::Kind::kError:
      line["kind"] = "error";
      line["code"] = n.a;
      line["error"] = JsonText(n.text);
      break;
    case Notification::Kind::kDevice:
      line["kind"] = "camera";
      line["channel"] = n.a;
      line["status"] = n.b;
      line["meaning"] = CameraStatusName(n.b);
      break;
    case Notification::Kind::kOperation:
      line["kind"] = "operation";
      line["channel"] = n.a;
      line["status"] = n.b;
      line["meaning"] = OperationName(n.b);
      break;
    case Notification::Kind::kAlarm:
      line["kind"] = "alarm";
      line["source"] = n.a;
      line["message"] = n.b;
      line["indication"] = n.c;
      line["meaning"] = AlarmIndicationName(n.c);
      line["device_time"] = JsonText(n.text);
      break;
    case Notification::Kind::kRec:
      line["kind"] = "recording";
      line["channel"] = n.a;
      line["status"] = n.b;
      line["meaning"] = RecordingName(n.b);
      break;
  }
  return line;
}

NotificationPrinter::NotificationPrinter(LineWriter& out, std::string prefix, bool remember)
    : out_(out), prefix_(std::move(prefix)), remember_(remember) {}

void NotificationPrinter::Attach(CKivara& device) {
  device.SetOnErrorListener(this);
  device.SetOnDeviceStatusListener(this);
  device.SetOnOperationStatusListener(this);
  device.SetOnAlarmStatusListener(this);
  device.SetOnRecCtrlStatusListener(this);
}

// Clears the five listeners whichever printer set them, so no instance is needed.
void NotificationPrinter::Detach(CKivara& device) {
  // Each setter waits for a call in progress through its listener to end,
  // except the error listener's.
  device.SetOnDeviceStatusListener(nullptr);
  device.SetOnOperationStatusListener(nullptr);
  device.SetOnAlarmStatusListener(nullptr);
  device.SetOnRecCtrlStatusListener(nullptr);
  device.SetOnErrorListener(nullptr);
}

long NotificationPrinter::OnError(long code, const char* text) {
  // A null text becomes empty, since a std::string cannot be built from a null pointer.
  Add({Notification::Kind::kError, code, 0, 0, text != nullptr ? text : ""});
  // Errors of the status polls stop the library's notifications until the
  // next login.
  const long function_id = kivara::error_function(code);
  // Several poll errors may follow each other; exchange returns the previous value, so only the
  // first one since construction or Resume prints the message and runs on_stopped_.
  if ((function_id == kivara::error_function_id::kStatusListener ||
       function_id == kivara::error_function_id::kGetAlarmStatus) &&
      !stopped_.exchange(true)) {
    if (json_) {
      Json line = Json::object();
      line["time"] = LocalTimestamp();
      line["kind"] = "polls_failed";
      out_.Write(DumpJson(line) + "\n");
    } else {
      out_.Write(LocalTimestamp() + "  " + prefix_ + "the status polls failed: no notifications until a new login\n");
    }
    if (on_stopped_) on_stopped_();
  }
  return 0;
}

long NotificationPrinter::OnDeviceStatus(long channel, long status) {
  Add({Notification::Kind::kDevice, channel, status, 0, {}});
  return 0;
}

long NotificationPrinter::OnOperationStatus(long channel, long status) {
  Add({Notification::Kind::kOperation, channel, status, 0, {}});
  return 0;
}

long NotificationPrinter::OnAlarmStatus(long source, long message, const char* time, long indication) {
  Add({Notification::Kind::kAlarm, source, message, indication, time != nullptr ? time : ""});
  return 0;
}

long NotificationPrinter::OnRecCtrlStatus(long channel, long status) {
  Add({Notification::Kind::kRec, channel, status, 0, {}});
  return 0;
}

// Prints before storing, so a caller woken from WaitFor finds the line already written. The write
// happens without mu_ held, so slow output does not block WaitFor or Forget.
void NotificationPrinter::Add(Notification n) {
  const std::string time = LocalTimestamp();
  out_.Write(json_ ? DumpJson(DescribeJson(n, time)) + "\n" : time + "  " + prefix_ + Describe(n) + "\n");
  if (!remember_) return;
  std::lock_guard<std::mutex> lock(mu_);
  seen_.push_back(std::move(n));
  arrived_.notify_all();
}

// The predicate is tested before the first sleep, so a match already in seen_ returns true at
// once; at the time-out it is tested once more, and false means nothing fitted. match runs with
// mu_ held and must not call WaitFor or Forget. With remember_ false, seen_ stays empty and the
// full time-out passes.
bool NotificationPrinter::WaitFor(const std::function<bool(const Notification&)>& match, int timeout_ms) {
  std::unique_lock<std::mutex> lock(mu_);
  return arrived_.wait_for(lock, std::chrono::milliseconds(timeout_ms), [&] {
    for (const Notification& n : seen_) {
      if (match(n)) return true;
    }
    return false;
  });
}

// Call it before the request whose notification is awaited; otherwise an older match satisfies
// WaitFor.
void NotificationPrinter::Forget() {
  std::lock_guard<std::mutex> lock(mu_);
  seen_.clear();
}

}  // namespace tarn::tool
