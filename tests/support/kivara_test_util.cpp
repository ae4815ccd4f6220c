/*
 * Builds connection parameters, reads back the last error, evens out request targets and records
 * listener notifications. The listener callbacks all go through Add, which appends under the mutex
 * and wakes WaitFor, so a test can wait on one thread for notifications delivered on another.
 */
#include "support/kivara_test_util.h"

#include <chrono>

namespace tarn::testing {

KivaraNetworkParam DefaultParams(long device_type, long port) {
  KivaraNetworkParam p{};
  p.DeviceType = device_type;
  p.AccessType = 1;
  // The texts are string literals, which outlive the returned record.
  p.HttpURL = "127.0.0.1";
  p.HttpPort = port;
  p.HttpTimeOut = 5;
  p.ProxyName = "";
  p.ProxyPort = 0;
  p.RetryCount = 0;
  p.RetryTime = 0;
  p.UserName = "admin";
  p.Password = "secret";
  p.lHealthCheck = 0;
  return p;
}

LastError LastErrorOf(CKivara& kivara) {
  LastError e;
  // Zeroed, so that the text is an empty string if the call writes nothing.
  char text[1000] = {};
  kivara.GetLastError(&e.code, text, sizeof(text));
  e.text = text;
  return e;
}

std::string MaskTimes(const std::string& target) {
  std::string out;
  for (std::size_t i = 0; i < target.size();) {
    bool time_key = false;
    for (const char* key : {"TEMP=", "page="}) {
      const std::size_t n = std::char_traits<char>::length(key);
      // A key counts only at the start of the target or after '?' or '&', so "XTEMP=5" stays as it
      // is. "a?TEMP=123&page=" becomes "a?TEMP=N&page=": a key without digits gets no N.
      if (target.compare(i, n, key) == 0 && (i == 0 || target[i - 1] == '?' || target[i - 1] == '&')) {
        out.append(key);
        i += n;
        std::size_t digits = i;
        while (digits < target.size() && target[digits] >= '0' && target[digits] <= '9') ++digits;
        if (digits > i) out += 'N';
        i = digits;
        time_key = true;
        break;
      }
    }
    if (!time_key) out += target[i++];
  }
  return out;
}

long RecordingListener::OnError(long code, const char* text) {
  // A null text is recorded as empty, since a std::string cannot be built from a null pointer.
  Add({"error", code, 0, 0, text ? text : "", std::this_thread::get_id()});
  return 0;
}
long RecordingListener::OnDeviceStatus(long channel, long status) {
  Add({"device", channel, status, 0, "", std::this_thread::get_id()});
  return 0;
}
long RecordingListener::OnOperationStatus(long channel, long status) {
  Add({"operation", channel, status, 0, "", std::this_thread::get_id()});
  return 0;
}
long RecordingListener::OnAlarmStatus(long source, long message, const char* time, long indication) {
  Add({"alarm", source, message, indication, time ? time : "", std::this_thread::get_id()});
  return 0;
}
long RecordingListener::OnRecCtrlStatus(long channel, long status) {
  Add({"rec", channel, status, 0, "", std::this_thread::get_id()});
  return 0;
}

// Returns a copy, so the caller can go through it while more calls arrive.
std::vector<RecordingListener::Call> RecordingListener::Calls() const {
  std::lock_guard<std::mutex> lock(mu_);
  return calls_;
}

std::vector<RecordingListener::Call> RecordingListener::CallsOf(const std::string& kind) const {
  std::lock_guard<std::mutex> lock(mu_);
  std::vector<Call> out;
  for (const Call& c : calls_) {
    if (c.kind == kind) out.push_back(c);
  }
  return out;
}

bool RecordingListener::WaitFor(const std::string& kind, std::size_t n, int timeout_ms) const {
  std::unique_lock<std::mutex> lock(mu_);
  // The condition is tested before the first wait, so calls recorded earlier count too.
  return cv_.wait_for(lock, std::chrono::milliseconds(timeout_ms), [&] {
    std::size_t count = 0;
    for (const Call& c : calls_) count += (c.kind == kind);
    return count >= n;
  });
}

void RecordingListener::Clear() {
  std::lock_guard<std::mutex> lock(mu_);
  calls_.clear();
}

void RecordingListener::Add(Call call) {
  std::lock_guard<std::mutex> lock(mu_);
  calls_.push_back(std::move(call));
  cv_.notify_all();
}

}  // namespace tarn::testing
