// A scripted device of one family that answers every page of its operations
// correctly, behind a TCP gate, with one fault that a test puts on one page
// and takes off again: the device side of the fault matrix.
#ifndef TARN_TESTS_FAULTS_FAULT_RIG_H_
#define TARN_TESTS_FAULTS_FAULT_RIG_H_

#include <atomic>
#include <cstddef>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "kivara/kivara.h"
#include "sim/scripted_device.h"
#include "sim/tcp_gate.h"

namespace tarn::testing {

enum class DeviceFault {
  kSilence,        // the request is never answered
  kDelay,          // the answer comes after the time-out
  kCloseMidBody,   // half the announced body, then the connection closes
  kTrickleSlow,    // the body byte by byte, slower than the time-out
  kTrickleFast,    // the body in small pieces, within the time-out
  kGarbage,        // 200 with bytes that hold none of the keys
  kOversizedTail,  // the right answer followed by more than the body limit
  kOversizedHead,  // more than the body limit, then the right answer
  kNulLead,        // NUL bytes in front of the right answer
  k401,
  k403,
  k404,
  k500,
  k302,           // a redirect without a target
  k302Elsewhere,  // a redirect to another service on the same machine
  k503,
  kRefused,  // nothing listens on the device's port
  kReset,    // every connection is reset as soon as it is accepted
};

const char* FaultName(DeviceFault fault);
// Every fault, in the order above.
std::vector<DeviceFault> AllFaults();

// The connection parameters of the rig: a time-out of one second and one
// retry without a pause.
constexpr long kTimeoutSeconds = 1;
constexpr long kRetryCount = 1;
constexpr long kRetryPauseSeconds = 0;
constexpr int kAttempts = kRetryCount + 1;

// The good sdk_status and absget answers and what they read as.
constexpr long kGoodAlarmIndication = 1;
constexpr long kGoodPan = 1200;

class FaultRig {
 public:
  // Families 0, 1 and 4 are recorders (key login, UID "UID0001", 16
  // channels for the model used); 2 and 3 cameras and encoders. The device's
  // summer-time mode (on a recorder, 2 follows a period that holds the
  // clock of its status page).
  FaultRig(long device_type, const char* model, int summer_time = 1);

  bool ok() const { return device_.ok() && gate_.ok() && forward_gate_.ok() && elsewhere_.ok(); }
  KivaraNetworkParam Params() const;

  // Puts the fault on every request of path (and, when html is given, only
  // on those whose HTML= value it is). Refused and reset concern the whole
  // device.
  // With query_has, only requests whose query holds that text.
  // forwarded: the path is one the recorder's port forwarding leads to, and
  // a refused or reset connection concerns the forwarded port only.
  void Break(DeviceFault fault, const std::string& path, const char* html, const char* query_has = nullptr,
             bool forwarded = false);
  // Every page answers correctly again.
  void Heal();

  // Requests received since the last ClearRequests, "path?query" each.
  std::vector<std::string> Targets() const { return device_.Targets(); }
  void ClearRequests() { device_.ClearRequests(); }
  // True once n requests of path have arrived since ClearRequests.
  bool WaitForTargets(const std::string& path, std::size_t n, int timeout_ms) const;
  // Whether a target is one the fault was put on.
  bool IsFaulted(const std::string& target) const;
  std::size_t GateAccepted() const { return gate_.Accepted(); }
  // Connections to the port that the recorder's port forwarding names for
  // channel 1 (a second gate in front of the same device).
  std::size_t ForwardAccepted() const { return forward_gate_.Accepted(); }
  // Requests that reached the service a k302Elsewhere redirect points to.
  std::size_t ElsewhereRequests() const { return elsewhere_.Requests().size(); }

 private:
  static std::string Key(const std::string& path, const std::string& html);
  void Serve(const std::string& path);

  // What the handlers use comes first, so that it outlives the server's
  // threads.
  long device_type_;
  std::map<std::string, std::string> good_;  // fixed after construction
  mutable std::mutex mu_;
  std::string faulted_key_;    // empty: none
  std::string faulted_query_;  // empty: any query
  sim::ScriptedAnswer fault_answer_;
  sim::ScriptedDevice device_;
  sim::TcpGate gate_;
  sim::TcpGate forward_gate_;
  sim::ScriptedDevice elsewhere_;  // answers every path correctly
};

}  // namespace tarn::testing

#endif  // TARN_TESTS_FAULTS_FAULT_RIG_H_
