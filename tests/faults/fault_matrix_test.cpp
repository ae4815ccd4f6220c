// Every operation against every fault of the device: the error the caller
// (or, for background work, the error listener) sees, the requests the
// device received, an end within time-out x attempts, and a session that
// works again once the device does.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "core/error_code.h"
#include "faults/fault_rig.h"
#include "kivara/kivara.h"
#include "support/kivara_test_util.h"
#include "support/search_requests.h"

namespace tarn::testing {
namespace {

using Clock = std::chrono::steady_clock;

// How an operation runs and where its failure shows.
enum class Kind {
  kLogin,       // Login on a fresh session; the failure is the last error
  kSync,        // a member on a logged-in session; the failure is the last error
  kAsync,       // accepted at once; completion and the error listener tell the rest
  kLogout,      // ends the session whatever the device answers
  kBackground,  // the status thread's poll; only the error listener tells
  kHealth,      // the health check's poll; only the error listener tells
  kControl,     // continuous control: a job that repeats its request until
                // a newer call; only the error listener tells
};

// An expectation of its own for one fault.
struct FaultOverride {
  DeviceFault fault;
  int32_t code;      // the error number, 0 for success
  std::string seen;  // what the caller sees then
  // For a refused or reset connection: the exchanges that meet it (each
  // with every attempt) before the operation ends.
  int exchanges = 1;
};

struct Session;

struct Operation {
  const char* name;
  long device_type;
  const char* model;
  Kind kind;
  const char* path;                 // where the fault goes
  const char* html = nullptr;       // the HTML= page of the path, or null for every request
  const char* query_has = nullptr;  // only requests whose query holds this text
  Fn fn;                            // the function id of transport failures
  // Runs the member; writes what the caller sees besides the result into
  // *seen.
  std::function<long(Session&, std::string* seen)> call = {};
  std::string good_seen = {};    // *seen after a correct answer
  std::string failed_seen = {};  // *seen after a failure: the record as it was
  // The error number when the answer cannot be read (garbage, NULs, the
  // keys cut off), 0 when the operation then still succeeds with
  // unreadable_seen.
  int32_t unreadable = 0;
  std::string unreadable_seen = {};
  uint32_t not_found_detail = 706;  // the detail of a 404 answer
  // Waits of the operation itself, on top of the exchanges' budget.
  long own_wait_ms = 0;
  int transport_stage = 2;  // the stage digit of transport failures
  std::vector<FaultOverride> overrides = {};
  // Neither the faulted request's answer nor its failure is used: the
  // operation succeeds whatever the device does with it (a refused or
  // reset connection fails its other requests too).
  bool answer_unused = false;
  // A failure of the faulted page is recorded and reported, and the call
  // goes on with its other pages and succeeds.
  bool failure_is_not_fatal = false;
  // Requests of the faulted path when the device answers (the operation
  // may ask more than once).
  std::size_t answered_requests = 1;
  // The operation sends a request to a port that the recorder's port
  // forwarding names; forwarded: the faulted path is that request.
  bool uses_forwarding = false;
  bool forwarded = false;
  // The device's summer-time mode.
  int summer_time = 1;
  // Continuous control: what the request that stops the movement holds.
  const char* stop_has = "pan=0&tilt=0&zoom=0&";
  // Reads what the call left, once its error has been checked (for members
  // that only fill the session, such as the current-information store).
  // Appended to *seen.
  std::function<std::string(Session&)> inspect = {};
};

class CountingCallback : public IAppDeviceCB {
 public:
  long OnAlarmOperation() override { return ++calls; }
  long OnSearch(long count) override {
    last_channel = count;
    return ++calls;
  }
  long OnCamOperation(long channel) override {
    last_channel = channel;
    return ++calls;
  }
  long OnRecControl(long channel) override {
    last_channel = channel;
    return ++calls;
  }
  std::atomic<int> calls{0};
  std::atomic<long> last_channel{-1};
};

struct Session {
  Session(long type, const char* model, int summer_time) : rig(type, model, summer_time) {}
  FaultRig rig;
  RecordingListener errors;
  RecordingListener alarms;
  CountingCallback callback;
  CKivaraSearchResult search_results;
  CKivara kivara;  // destroyed first: nothing of the session outlives the rig
};

std::string PositionSeen(const KivaraCamPosInfo& p) {
  return std::to_string(p.lPan) + "/" + std::to_string(p.lTilt) + "/" + std::to_string(p.lZoom) + "/" +
         std::to_string(p.lFocus);
}

int32_t Code(int lead, int stage, Fn fn, uint32_t detail) { return ErrorCodeFromDigits(lead, stage, fn, detail); }

long LoginCall(Session& s, std::string*) { return s.kivara.Login(); }

std::string CamInfoSeen(Session& s, long* rc) {
  KivaraConnectedCamInfo records[2] = {};
  *rc = s.kivara.GetConnectedCamInfo("11", records);
  return std::to_string(records[0].lStatus) + std::to_string(records[1].lStatus);
}

long SearchCall(Session& s, std::string* seen) {
  const KivaraSearchCtlInfo info = BasicSearch();
  CKivaraSearchResult results;
  long rc = s.kivara.SearchOperation(info, 0, nullptr, &results);
  *seen = std::to_string(results.GetListCount());
  return rc;
}

long SearchAsyncCall(Session& s, std::string*) {
  const KivaraSearchCtlInfo info = BasicSearch();
  return s.kivara.SearchOperation(info, 1, &s.callback, &s.search_results);
}

long SearchExCall(Session& s, std::string* seen) {
  const KivaraSearchCtlInfo info = BasicSearch();
  CKivaraSearchResultEx results;
  long rc = s.kivara.SearchOperationEx(info, 0, nullptr, &results);
  KivaraSearchResultEx first{};
  *seen = std::to_string(results.GetListCount());
  if (results.GetResult(1, &first) == 0) *seen += std::string(" ") + first.szStartTime;
  return rc;
}

long VmdSearchCall(Session& s, std::string* seen) {
  const KivaraVMDSearchCtlInfo info = BasicVmdSearch();
  CKivaraSearchResultEx results;
  long rc = s.kivara.VMDSearchOperationEx(info, 0, nullptr, &results);
  *seen = std::to_string(results.GetListCount());
  return rc;
}

long SetUidCall(Session& s, std::string*) { return s.kivara.SetUID("UID0001"); }

// A click on the middle of the left edge.
long TimedCenteringCall(Session& s, std::string*) { return s.kivara.CamCentering({1, 0, 240, 640, 480}); }

// Preset 1 of channel 1 deleted (operation 6).
long PresetDeleteCall(Session& s, std::string*) { return s.kivara.CamOperation({1, 6, 1}, 0, nullptr); }

long CurrentInfoCall(Session& s, std::string*) { return s.kivara.GetDeviceCurrentInfo(); }

// The value of each key in the current-information store, or the detail of
// GetInfoString's error when it is not there.
template <const char* const* keys>
std::string InfoStrings(Session& s) {
  std::string seen;
  for (const char* const* key = keys; *key != nullptr; ++key) {
    char value[64] = {};
    if (s.kivara.GetInfoString(*key, value, sizeof value) == 0) {
      seen += std::string(value) + ";";
    } else {
      seen += std::to_string(-LastErrorOf(s.kivara).code % 1000) + ";";
    }
  }
  return seen;
}

// One key of each page: the identification, the status page, the extended
// information page of a recorder; the information and settings pages of a
// camera.
constexpr const char* kRecorderInfoKeys[] = {"NAME", "REC_02CH", "TMZ", nullptr};
constexpr const char* kCameraInfoKeys[] = {"MODEL", "TIMEZONE", nullptr};

long TimeZoneCall(Session& s, std::string* seen) {
  KivaraTimezoneInfo info{};
  info.lTimeZone = -7;
  info.lSummerTime = -7;
  long rc = s.kivara.GetDevTimeZone(&info);
  *seen = std::to_string(info.lTimeZone) + "/" + std::to_string(info.lSummerTime);
  return rc;
}

const std::vector<Operation>& Operations() {
  // An information page without its keys fails the identification with
  // 999; a login answer without its markers is 602.
  static const int32_t kNoModel = Code(2, 3, Fn::kLogin, 999);
  static const int32_t kNoLoginMarker = Code(2, 1, Fn::kLogin, 602);
  static const std::vector<Operation> ops = {
      {.name = "LoginInfoPage",
       .device_type = 1,
       .model = "CBT-1603",
       .kind = Kind::kLogin,
       .path = "/cgi-bin/getinfo.cgi",
       .fn = Fn::kLogin,
       .call = LoginCall,
       .unreadable = kNoModel,
       .not_found_detail = 615},
      {.name = "LoginStart",
       .device_type = 1,
       .model = "CBT-1603",
       .kind = Kind::kLogin,
       .path = "/cgi-bin/start.cgi",
       .fn = Fn::kLogin,
       .call = LoginCall,
       .unreadable = kNoLoginMarker},
      {.name = "LoginCredentials",
       .device_type = 1,
       .model = "CBT-1603",
       .kind = Kind::kLogin,
       .path = "/cgi-bin/ulogin.cgi",
       .fn = Fn::kLogin,
       .call = LoginCall,
       .unreadable = kNoLoginMarker},
      // The answers of the last two steps are not examined.
      {.name = "LoginSessionTimeout",
       .device_type = 1,
       .model = "CBT-1603",
       .kind = Kind::kLogin,
       .path = "/cgi-bin/settimeout.cgi",
       .fn = Fn::kLogin,
       .call = LoginCall},
      {.name = "LoginStatus",
       .device_type = 1,
       .model = "CBT-1603",
       .kind = Kind::kLogin,
       .path = "/cgi-bin/status.cgi",
       .html = "sdk_status.html",
       .fn = Fn::kLogin,
       .call = LoginCall},
      {.name = "LoginCamera",
       .device_type = 2,
       .model = "CM-104",
       .kind = Kind::kLogin,
       .path = "/cgi-bin/getinfo",
       .fn = Fn::kLogin,
       .call = LoginCall,
       .unreadable = kNoModel,
       .not_found_detail = 615},
      {.name = "Logout",
       .device_type = 1,
       .model = "CBT-1603",
       .kind = Kind::kLogout,
       .path = "/cgi-bin/logout.cgi",
       .fn = Fn::kLogout,
       .call = [](Session& s, std::string*) { return s.kivara.Logout(); }},
      {.name = "GetDeviceInfo",
       .device_type = 1,
       .model = "CBT-1603",
       .kind = Kind::kSync,
       .path = "/cgi-bin/getinfo.cgi",
       .fn = Fn::kGetDeviceInfo,
       .call =
           [](Session& s, std::string* seen) {
             KivaraDeviceInfo info{};
             long rc = s.kivara.GetDeviceInfo(&info);
             *seen = std::string(info.ModelName, strnlen(info.ModelName, sizeof info.ModelName)) + "/" +
                     std::to_string(info.ModelClass);
             return rc;
           },
       .good_seen = "CBT-1603/3",
       .failed_seen = "/0",
       .unreadable = Code(2, 3, Fn::kGetDeviceInfo, 999),
       .not_found_detail = 615},
      {.name = "ConnectedCamHeaderPage",
       .device_type = 1,
       .model = "CBT-1603",
       .kind = Kind::kSync,
       .path = "/cgi-bin/hdrinfo.cgi",
       .fn = Fn::kGetConnectedCamInfo,
       .call =
           [](Session& s, std::string* seen) {
             long rc = 0;
             *seen = CamInfoSeen(s, &rc);
             return rc;
           },
       .good_seen = "11",
       .failed_seen = "00",
       .unreadable = Code(2, 2, Fn::kGetConnectedCamInfo, 709)},
      // Addresses that the network page does not list are cameras that
      // are not connected.
      {.name = "ConnectedCamNetworkPage",
       .device_type = 1,
       .model = "CBT-1603",
       .kind = Kind::kSync,
       .path = "/cgi-bin/netinfo.cgi",
       .html = "netinfo.html",
       .fn = Fn::kGetConnectedCamInfo,
       .call =
           [](Session& s, std::string* seen) {
             long rc = 0;
             *seen = CamInfoSeen(s, &rc);
             return rc;
           },
       .good_seen = "11",
       .failed_seen = "00",
       .unreadable_seen = "22"},
      {.name = "GetAlarmStatus",
       .device_type = 1,
       .model = "CBT-1603",
       .kind = Kind::kSync,
       .path = "/cgi-bin/status.cgi",
       .html = "sdk_status.html",
       .fn = Fn::kGetAlarmStatus,
       .call =
           [](Session& s, std::string* seen) {
             long status = -7;
             long rc = s.kivara.GetAlarmStatus(&status);
             *seen = std::to_string(status);
             return rc;
           },
       .good_seen = std::to_string(kGoodAlarmIndication),
       .failed_seen = "-7",
       .unreadable = Code(2, 2, Fn::kGetAlarmStatus, 709)},
      {.name = "GetRecControlStatus",
       .device_type = 1,
       .model = "CBT-1603",
       .kind = Kind::kSync,
       .path = "/cgi-bin/status.cgi",
       .html = "as_status.html",
       .fn = Fn::kGetRecControlStatus,
       .call =
           [](Session& s, std::string* seen) {
             long status = -7;
             long rc = s.kivara.GetRecControlStatus(2, &status);
             *seen = std::to_string(status);
             return rc;
           },
       .good_seen = "1",
       .failed_seen = "-7",
       .unreadable = Code(2, 2, Fn::kGetRecControlStatus, 709)},
      {.name = "AlarmOperation",
       .device_type = 1,
       .model = "CBT-1603",
       .kind = Kind::kSync,
       .path = "/cgi-bin/alarm.cgi",
       .fn = Fn::kAlarmOperation,
       .call =
           [](Session& s, std::string*) {
             return s.kivara.AlarmOperation({1, 1}, 0, nullptr);
           }},
      {.name = "AlarmOperationAsync",
       .device_type = 1,
       .model = "CBT-1603",
       .kind = Kind::kAsync,
       .path = "/cgi-bin/alarm.cgi",
       .fn = Fn::kAlarmOperation,
       .call =
           [](Session& s, std::string*) {
             return s.kivara.AlarmOperation({1, 1}, 1, &s.callback);
           }},
      {.name = "RecControl",
       .device_type = 1,
       .model = "CBT-1603",
       .kind = Kind::kSync,
       .path = "/cgi-bin/rec.cgi",
       .fn = Fn::kRecControl,
       .call =
           [](Session& s, std::string*) {
             return s.kivara.RecControl({0, 1}, 0, nullptr);
           }},
      {.name = "RecControlAsync",
       .device_type = 1,
       .model = "CBT-1603",
       .kind = Kind::kAsync,
       .path = "/cgi-bin/rec.cgi",
       .fn = Fn::kRecControl,
       .call =
           [](Session& s, std::string*) {
             return s.kivara.RecControl({0, 0}, 1, &s.callback);
           }},
      // The poll reads the recording page, then the alarm page.
      {.name = "StatusThread",
       .device_type = 1,
       .model = "CBT-1603",
       .kind = Kind::kBackground,
       .path = "/cgi-bin/status.cgi",
       .html = "sdk_status.html",
       .fn = Fn::kListenerThread,
       .unreadable = Code(2, 2, Fn::kGetAlarmStatus, 709)},
      {.name = "SetCamPosition",
       .device_type = 2,
       .model = "CM-104",
       .kind = Kind::kSync,
       .path = "/cgi-bin/absctrl",
       .fn = Fn::kSetCamPosition,
       .call =
           [](Session& s, std::string*) {
             return s.kivara.SetCamPosition({1, 100, 200, 30, 40});
           }},
      {.name = "GetCamPosition",
       .device_type = 2,
       .model = "CM-104",
       .kind = Kind::kSync,
       .path = "/cgi-bin/absget",
       .fn = Fn::kGetCamPosition,
       .call =
           [](Session& s, std::string* seen) {
             KivaraCamPosInfo pos{1, -7, -7, -7, -7};
             long rc = s.kivara.GetCamPosition(&pos);
             *seen = PositionSeen(pos);
             return rc;
           },
       .good_seen = std::to_string(kGoodPan) + "/-45/100/500",
       .failed_seen = "-7/-7/-7/-7",
       .unreadable = Code(2, 2, Fn::kGetCamPosition, 709)},
      {.name = "CamAuxControl",
       .device_type = 2,
       .model = "CM-104",
       .kind = Kind::kSync,
       .path = "/cgi-bin/pioctrl",
       .fn = Fn::kCamAuxControl,
       .call =
           [](Session& s, std::string*) {
             return s.kivara.CamAuxControl({1, 1, 1});
           }},
      // A page without the output's state reads as state unknown.
      {.name = "GetCamAuxStatus",
       .device_type = 2,
       .model = "CM-104",
       .kind = Kind::kSync,
       .path = "/cgi-bin/getinfo",
       .fn = Fn::kGetCamAuxStatus,
       .call =
           [](Session& s, std::string* seen) {
             long status = -7;
             long rc = s.kivara.GetCamAuxStatus(1, 0, &status);
             *seen = std::to_string(status);
             return rc;
           },
       .good_seen = "1",
       .failed_seen = "-7",
       .unreadable_seen = "3"},
      {.name = "CameraAlarmReset",
       .device_type = 2,
       .model = "CM-104",
       .kind = Kind::kSync,
       .path = "/cgi-bin/alarm_reset",
       .fn = Fn::kAlarmOperation,
       .call =
           [](Session& s, std::string*) {
             return s.kivara.AlarmOperation({1, 1}, 0, nullptr);
           }},
      {.name = "CamOperation",
       .device_type = 1,
       .model = "CBT-1603",
       .kind = Kind::kSync,
       .path = "/cgi-bin/camctl.cgi",
       .fn = Fn::kCamOperation,
       .call =
           [](Session& s, std::string*) {
             return s.kivara.CamOperation({1, 2, 0}, 0, nullptr);
           }},
      {.name = "CamOperationAsync",
       .device_type = 1,
       .model = "CBT-1603",
       .kind = Kind::kAsync,
       .path = "/cgi-bin/camctl.cgi",
       .fn = Fn::kCamOperation,
       .call =
           [](Session& s, std::string*) {
             return s.kivara.CamOperation({1, 2, 0}, 1, &s.callback);
           }},
      {.name = "CamCenteringRecorder",
       .device_type = 1,
       .model = "CBT-1603",
       .kind = Kind::kSync,
       .path = "/cgi-bin/camctl.cgi",
       .fn = Fn::kCamCentering,
       .call =
           [](Session& s, std::string*) {
             return s.kivara.CamCentering({1, 100, 50, 640, 480});
           }},
      {.name = "CamCentering",
       .device_type = 2,
       .model = "CM-104",
       .kind = Kind::kSync,
       .path = "/cgi-bin/camctrl",
       .fn = Fn::kCamCentering,
       .call =
           [](Session& s, std::string*) {
             return s.kivara.CamCentering({1, 100, 50, 640, 480});
           }},
      {.name = "CamCentering2",
       .device_type = 2,
       .model = "CM-104",
       .kind = Kind::kSync,
       .path = "/cgi-bin/camctrl",
       .fn = Fn::kCamCentering,
       .call =
           [](Session& s, std::string*) {
             return s.kivara.CamCentering2({1, 100, 50, 640, 360});
           }},
      {.name = "SetMultiAutoStMode",
       .device_type = 2,
       .model = "CM-104",
       .kind = Kind::kSync,
       .path = "/cgi-bin/set_mpeg",
       .fn = Fn::kSetMultiAutoStMode,
       .call = [](Session& s, std::string*) { return s.kivara.SetMultiAutoStMode(1, 1, 1, 1); }},
      {.name = "SetCameraTime",
       .device_type = 2,
       .model = "CM-104",
       .kind = Kind::kSync,
       .path = "/cgi-bin/set_basic",
       .fn = Fn::kSetCameraTime,
       .call = [](Session& s, std::string*) { return s.kivara.SetCameraTime("2026/12/23 14:05:09", 0); }},
      {.name = "SetPersonalID",
       .device_type = 2,
       .model = "CM-104",
       .kind = Kind::kSync,
       .path = "/cgi-bin/select_user",
       .fn = Fn::kSetPersonalID,
       .call = [](Session& s, std::string*) { return s.kivara.SetPersonalID("operator"); }},
      {.name = "CameraLEDControl",
       .device_type = 2,
       .model = "CM-104",
       .kind = Kind::kSync,
       .path = "/cgi-bin/ledctrl",
       .fn = Fn::kCameraLEDControl,
       .call = [](Session& s, std::string*) { return s.kivara.CameraLEDControl(1); }},
      {.name = "GetLog",
       .device_type = 1,
       .model = "CBT-1603",
       .kind = Kind::kSync,
       .path = "/cgi-bin/loglist.cgi",
       .html = "sdk_accesslog.html",
       .fn = Fn::kGetLog,
       .call =
           [](Session& s, std::string* seen) {
             KivaraLogInfo entries[2] = {};
             long rc = s.kivara.GetLog(0, 2, entries);
             for (const KivaraLogInfo& e : entries) {
               *seen += std::to_string(e.lValue1) + " " + std::string(e.szValue2, strnlen(e.szValue2, 32)) + ";";
             }
             return rc;
           },
       .good_seen = "2 2026/12/23 11:06:07;1 2026/11/30 08:00:12;",
       .failed_seen = "0 ;0 ;",
       .unreadable = Code(2, 2, Fn::kGetLog, 709)},
      // The time zone of the simulated devices' own pages (zone 12, summer time 1).
      {.name = "GetDevTimeZoneCamera",
       .device_type = 2,
       .model = "CM-104",
       .kind = Kind::kSync,
       .path = "/cgi-bin/setdata",
       .fn = Fn::kGetDevTimeZone,
       .call = TimeZoneCall,
       .good_seen = "-300/1",
       .failed_seen = "-7/-7",
       .unreadable = Code(1, 2, Fn::kGetDevTimeZone, 709)},
      {.name = "GetDevTimeZoneRecorder",
       .device_type = 1,
       .model = "CBT-1603",
       .kind = Kind::kSync,
       .path = "/cgi-bin/as_getinfo.cgi",
       .fn = Fn::kGetDevTimeZone,
       .call = TimeZoneCall,
       .good_seen = "-60/1",
       .failed_seen = "-7/-7",
       .unreadable = Code(1, 2, Fn::kGetDevTimeZone, 709)},
      // Summer time by the programmed periods: the recorder's clock is read
      // from its status page, and lies in a period.
      {.name = "GetDevTimeZoneClock",
       .device_type = 1,
       .model = "CBT-1603",
       .kind = Kind::kSync,
       .path = "/cgi-bin/status.cgi",
       .html = "as_status.html",
       .fn = Fn::kGetDevTimeZone,
       .call = TimeZoneCall,
       .good_seen = "-60/1",
       .failed_seen = "-7/-7",
       .unreadable = Code(1, 2, Fn::kGetDevTimeZone, 709),
       .summer_time = 2},
      {.name = "SearchResultPageAsync",
       .device_type = 1,
       .model = "CBT-1603",
       .kind = Kind::kAsync,
       .path = "/cgi-bin/list.cgi",
       .html = "sdk_searchrslt.html",
       .fn = Fn::kSearchOperation,
       .call = SearchAsyncCall,
       .unreadable = Code(2, 2, Fn::kSearchOperation, 709),
       .own_wait_ms = 3000},
      // The health check polls every 3 s and reports each failed poll.
      {.name = "HealthCheck",
       .device_type = 1,
       .model = "CBT-1603",
       .kind = Kind::kHealth,
       .path = "/cgi-bin/status.cgi",
       .html = "sdk_status.html",
       .fn = Fn::kHealthCheck,
       .unreadable = 0,
       .transport_stage = 1},
      // A search waits one poll step (3 s) before it asks for the state.
      {.name = "SearchStart",
       .device_type = 1,
       .model = "CBT-1603",
       .kind = Kind::kSync,
       .path = "/cgi-bin/search.cgi",
       .query_has = "KIND=EVENT",
       .fn = Fn::kSearchOperation,
       .call = SearchCall,
       .good_seen = "1",
       .failed_seen = "0",
       .unreadable_seen = "1",
       .own_wait_ms = 3000},
      {.name = "SearchResultPage",
       .device_type = 1,
       .model = "CBT-1603",
       .kind = Kind::kSync,
       .path = "/cgi-bin/list.cgi",
       .html = "sdk_searchrslt.html",
       .fn = Fn::kSearchOperation,
       .call = SearchCall,
       .good_seen = "1",
       .failed_seen = "0",
       .unreadable = Code(2, 2, Fn::kSearchOperation, 709),
       .own_wait_ms = 3000},
      // The search's status poll: an answer without a state is 639.
      {.name = "SearchStatus",
       .device_type = 1,
       .model = "CBT-1603",
       .kind = Kind::kSync,
       .path = "/cgi-bin/search.cgi",
       .html = "sdk_searchstat.html",
       .fn = Fn::kSearchOperation,
       .call = SearchCall,
       .good_seen = "1",
       .failed_seen = "0",
       .unreadable = Code(2, 2, Fn::kSearchOperation, 639),
       .own_wait_ms = 3000},
      {.name = "SearchExResultPage",
       .device_type = 1,
       .model = "CBT-1603",
       .kind = Kind::kSync,
       .path = "/cgi-bin/list.cgi",
       .html = "sdk_searchrslt.html",
       .fn = Fn::kSearchOperationEx,
       .call = SearchExCall,
       .good_seen = "1 2009/03/15 08:05:59",
       .failed_seen = "0",
       .unreadable = Code(2, 2, Fn::kSearchOperationEx, 709),
       .own_wait_ms = 3000},
      // A model with a motion-detection template; the start answer is not
      // examined.
      {.name = "VMDSearchStart",
       .device_type = 1,
       .model = "CBT-6407",
       .kind = Kind::kSync,
       .path = "/cgi-bin/search.cgi",
       .query_has = "KIND=VMD",
       .fn = Fn::kVMDSearchOperationEx,
       .call = VmdSearchCall,
       .good_seen = "1",
       .failed_seen = "0",
       .unreadable_seen = "1",
       .own_wait_ms = 3000},
      // A Brisk recorder clears a search once it has ended; the clear's
      // answer is not used. A refused or reset connection fails the start
      // request (a search that never started is not cleared).
      {.name = "SearchClearBrisk",
       .device_type = 0,
       .model = "BRK-1640",
       .kind = Kind::kSync,
       .path = "/cgi-bin/search.cgi",
       .query_has = "KIND=CLEAR",
       .fn = Fn::kSearchOperation,
       .call = SearchCall,
       .good_seen = "1",
       .failed_seen = "0",
       .unreadable_seen = "1",
       .own_wait_ms = 3000,
       .overrides = {{DeviceFault::kRefused, Code(2, 2, Fn::kSearchOperation, 704), "0"},
                     {DeviceFault::kReset, Code(2, 2, Fn::kSearchOperation, 704), "0"}},
       .answer_unused = true},
      {.name = "SetUIDInfoPage",
       .device_type = 1,
       .model = "CBT-1603",
       .kind = Kind::kLogin,
       .path = "/cgi-bin/getinfo.cgi",
       .fn = Fn::kSetUID,
       .call = SetUidCall,
       .unreadable = Code(2, 3, Fn::kSetUID, 999),
       .not_found_detail = 615,
       // Read once more once the session is taken over.
       .answered_requests = 2},
      // The status answer is not examined.
      {.name = "SetUIDStatus",
       .device_type = 1,
       .model = "CBT-1603",
       .kind = Kind::kLogin,
       .path = "/cgi-bin/status.cgi",
       .html = "sdk_status.html",
       .fn = Fn::kSetUID,
       .call = SetUidCall},
      // A preset delete on a recorder whose model is not in the table: the
      // camera's forwarded port is looked up, then the request goes to it.
      {.name = "PresetDeleteLookup",
       .device_type = 1,
       .model = "CBT-9000",
       .kind = Kind::kSync,
       .path = "/cgi-bin/nwportforward.cgi",
       .html = "sdk_portforwarding.html",
       .fn = Fn::kCamOperation,
       .call = PresetDeleteCall,
       .unreadable = Code(2, 2, Fn::kCamOperation, 709),
       .not_found_detail = 621,
       .uses_forwarding = true},
      {.name = "PresetDeleteForwarded",
       .device_type = 1,
       .model = "CBT-9000",
       .kind = Kind::kSync,
       .path = "/cgi-bin/camposiset",
       .fn = Fn::kCamOperation,
       .call = PresetDeleteCall,
       .uses_forwarding = true,
       .forwarded = true},
      {.name = "CamControl",
       .device_type = 2,
       .model = "CM-104",
       .kind = Kind::kControl,
       .path = "/cgi-bin/directctrl",
       .fn = Fn::kCamControl},
      {.name = "CamControlRecorder",
       .device_type = 1,
       .model = "CBT-1603",
       .kind = Kind::kControl,
       .path = "/cgi-bin/directctrl.cgi",
       .fn = Fn::kCamControl,
       .stop_has = "DPAN=0&DTILT=0&ZOOM=0&CH=1&"},
      // A Brisk recorder centres by a timed sequence: a start, a wait of
      // five steps of 100 ms for the left edge, and a stop. A failed start ends
      // the sequence (the stop is not sent).
      {.name = "TimedCenteringStart",
       .device_type = 0,
       .model = "BRK-1640",
       .kind = Kind::kSync,
       .path = "/cgi-bin/camctl.cgi",
       .query_has = "CTRL=LEFT",
       .fn = Fn::kCamCentering,
       .call = TimedCenteringCall,
       .own_wait_ms = 500},
      {.name = "TimedCenteringStop",
       .device_type = 0,
       .model = "BRK-1640",
       .kind = Kind::kSync,
       .path = "/cgi-bin/camctl.cgi",
       .query_has = "CTRL=END",
       .fn = Fn::kCamCentering,
       .call = TimedCenteringCall,
       .own_wait_ms = 500},
      // A failed identification is reported, and the store then holds the
      // identification read at login.
      {.name = "CurrentInfoIdentity",
       .device_type = 1,
       .model = "CBT-1603",
       .kind = Kind::kSync,
       .path = "/cgi-bin/getinfo.cgi",
       .fn = Fn::kGetDeviceCurrentInfo,
       .call = CurrentInfoCall,
       .good_seen = "CBT-1603;1;12;",
       .failed_seen = "CBT-1603;1;12;",
       .unreadable = Code(2, 3, Fn::kGetDeviceCurrentInfo, 999),
       .not_found_detail = 615,
       .overrides = {{DeviceFault::kRefused, Code(2, 2, Fn::kGetDeviceCurrentInfo, 704), "CBT-1603;644;644;", 2},
                     {DeviceFault::kReset, Code(2, 2, Fn::kGetDeviceCurrentInfo, 704), "CBT-1603;644;644;", 2}},
       .failure_is_not_fatal = true,
       .inspect = InfoStrings<kRecorderInfoKeys>},
      // The pages read before a failing page stay in the store. A refused or
      // reset connection fails the identification (not fatal), then the
      // status page.
      {.name = "CurrentInfoStatus",
       .device_type = 1,
       .model = "CBT-1603",
       .kind = Kind::kSync,
       .path = "/cgi-bin/status.cgi",
       .html = "as_status.html",
       .fn = Fn::kGetDeviceCurrentInfo,
       .call = CurrentInfoCall,
       .good_seen = "CBT-1603;1;12;",
       .failed_seen = "CBT-1603;644;644;",
       .unreadable = Code(1, 2, Fn::kGetDeviceCurrentInfo, 999),
       .overrides = {{DeviceFault::kRefused, Code(2, 2, Fn::kGetDeviceCurrentInfo, 704), "CBT-1603;644;644;", 2},
                     {DeviceFault::kReset, Code(2, 2, Fn::kGetDeviceCurrentInfo, 704), "CBT-1603;644;644;", 2}},
       .inspect = InfoStrings<kRecorderInfoKeys>},
      {.name = "CurrentInfoExtended",
       .device_type = 1,
       .model = "CBT-1603",
       .kind = Kind::kSync,
       .path = "/cgi-bin/as_getinfo.cgi",
       .fn = Fn::kGetDeviceCurrentInfo,
       .call = CurrentInfoCall,
       .good_seen = "CBT-1603;1;12;",
       .failed_seen = "CBT-1603;1;644;",
       .unreadable = Code(1, 2, Fn::kGetDeviceCurrentInfo, 999),
       .overrides = {{DeviceFault::kRefused, Code(2, 2, Fn::kGetDeviceCurrentInfo, 704), "CBT-1603;644;644;", 2},
                     {DeviceFault::kReset, Code(2, 2, Fn::kGetDeviceCurrentInfo, 704), "CBT-1603;644;644;", 2}},
       .inspect = InfoStrings<kRecorderInfoKeys>},
      {.name = "CurrentInfoCamera",
       .device_type = 2,
       .model = "CM-104",
       .kind = Kind::kSync,
       .path = "/cgi-bin/getinfo",
       .fn = Fn::kGetDeviceCurrentInfo,
       .call = CurrentInfoCall,
       .good_seen = "KV-CM-104;12;",
       .failed_seen = "643;643;",
       .unreadable = Code(1, 2, Fn::kGetDeviceCurrentInfo, 999),
       .overrides = {{DeviceFault::kRefused, Code(2, 2, Fn::kGetDeviceCurrentInfo, 704), "643;643;"},
                     {DeviceFault::kReset, Code(2, 2, Fn::kGetDeviceCurrentInfo, 704), "643;643;"}},
       .inspect = InfoStrings<kCameraInfoKeys>},
      // A camera that withholds its settings (401, 403) has none to give; a
      // refused or reset connection fails the information page first.
      {.name = "CurrentInfoSettings",
       .device_type = 2,
       .model = "CM-104",
       .kind = Kind::kSync,
       .path = "/cgi-bin/setdata",
       .fn = Fn::kGetDeviceCurrentInfo,
       .call = CurrentInfoCall,
       .good_seen = "KV-CM-104;12;",
       .failed_seen = "KV-CM-104;644;",
       .unreadable = Code(1, 2, Fn::kGetDeviceCurrentInfo, 999),
       // Quoted garbage reads as pairs, none of them the zone.
       .overrides = {{DeviceFault::k401, 0, "KV-CM-104;644;"},
                     {DeviceFault::k403, 0, "KV-CM-104;644;"},
                     {DeviceFault::kGarbage, 0, "KV-CM-104;644;"},
                     {DeviceFault::kRefused, Code(2, 2, Fn::kGetDeviceCurrentInfo, 704), "643;643;"},
                     {DeviceFault::kReset, Code(2, 2, Fn::kGetDeviceCurrentInfo, 704), "643;643;"}},
       .inspect = InfoStrings<kCameraInfoKeys>},
  };
  return ops;
}

enum class Expect { kGood, kUnreadable, kTransport };

// What a fault does to an exchange: the detail of a transport failure, or
// how the body reads.
Expect ExpectationOf(DeviceFault fault, uint32_t* detail) {
  switch (fault) {
    case DeviceFault::kTrickleFast:
    case DeviceFault::kOversizedTail:
      return Expect::kGood;
    case DeviceFault::kGarbage:
    case DeviceFault::kOversizedHead:
    case DeviceFault::kNulLead:
      return Expect::kUnreadable;
    case DeviceFault::kSilence:
    case DeviceFault::kDelay:
    case DeviceFault::kTrickleSlow:
      *detail = 710;
      break;
    case DeviceFault::kCloseMidBody:
      *detail = 712;
      break;
    case DeviceFault::k401:
      *detail = 705;
      break;
    case DeviceFault::k403:
      *detail = 707;
      break;
    case DeviceFault::k404:
      *detail = 706;
      break;
    case DeviceFault::k500:
      *detail = 708;
      break;
    case DeviceFault::k302:
    case DeviceFault::k302Elsewhere:  // not followed: the redirect is the answer
    case DeviceFault::k503:
      *detail = 709;
      break;
    case DeviceFault::kRefused:
    case DeviceFault::kReset:
      *detail = 704;
      break;
  }
  return Expect::kTransport;
}

bool TimesOut(DeviceFault fault) {
  return fault == DeviceFault::kSilence || fault == DeviceFault::kDelay || fault == DeviceFault::kTrickleSlow;
}

bool WaitUntil(const std::function<bool()>& done, int timeout_ms) {
  const auto end = Clock::now() + std::chrono::milliseconds(timeout_ms);
  while (!done()) {
    if (Clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

long ElapsedMs(Clock::time_point since) {
  return static_cast<long>(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - since).count());
}

// Time for everything around the faulted exchanges: the other requests of
// the operation, thread starts, a loaded machine, sanitizers.
constexpr long kSlackMs = 1500;
// The status thread's and the health check's poll intervals.
constexpr long kPollMs = 1000;
constexpr long kHealthPollMs = 3000;
constexpr long kBudgetMs = kAttempts * kTimeoutSeconds * 1000 + (kAttempts - 1) * kRetryPauseSeconds * 1000;
// Continuous control: a job's cycle, a pan to the right (sent as pan=2 to
// the camera) and the call that stops it.
constexpr long kControlCycleMs = 500;
constexpr KivaraCamCtlInfo kPanRight = {1, 32, 0, 0, 0, 0};
constexpr KivaraCamCtlInfo kHalt = {1, 0, 0, 0, 0, 0};

using MatrixCase = std::tuple<std::size_t, DeviceFault>;

class FaultMatrixTest : public ::testing::TestWithParam<MatrixCase> {};

TEST_P(FaultMatrixTest, DocumentedErrorWithinTheRetryBudget) {
  const Operation& op = Operations()[std::get<0>(GetParam())];
  const DeviceFault fault = std::get<1>(GetParam());
  uint32_t detail = 0;
  Expect expect = ExpectationOf(fault, &detail);
  if (expect == Expect::kTransport && detail == 706) detail = op.not_found_detail;
  // The error number expected, 0 for success.
  int32_t expected = 0;
  if (expect == Expect::kTransport) expected = Code(2, op.transport_stage, op.fn, detail);
  if (expect == Expect::kUnreadable) expected = op.unreadable;
  const bool gate_fault = fault == DeviceFault::kRefused || fault == DeviceFault::kReset;
  const FaultOverride* own = nullptr;
  for (const FaultOverride& o : op.overrides) {
    if (o.fault == fault) own = &o;
  }
  if (op.answer_unused && !gate_fault) expected = 0;
  if (own != nullptr) expected = own->code;
  // A session ends however the device answers its logout, which makes one
  // attempt only: a dead device holds it for one time-out at most.
  if (op.kind == Kind::kLogout) expected = 0;
  const long attempts = op.kind == Kind::kLogout ? 1 : kAttempts;
  const bool background =
      op.kind == Kind::kAsync || op.kind == Kind::kBackground || op.kind == Kind::kHealth || op.kind == Kind::kControl;

  Session s(op.device_type, op.model, op.summer_time);
  ASSERT_TRUE(s.rig.ok());
  KivaraNetworkParam params = s.rig.Params();
  params.lHealthCheck = op.kind == Kind::kHealth ? 1 : 0;
  ASSERT_EQ(s.kivara.SetParameter(params), 0);
  if (op.kind != Kind::kLogin) {
    ASSERT_EQ(s.kivara.Login(), 0) << LastErrorOf(s.kivara).text;
  }
  ASSERT_EQ(LastErrorOf(s.kivara).code, 0);
  s.kivara.SetOnErrorListener(&s.errors);
  s.rig.ClearRequests();
  const std::size_t accepted_before = op.forwarded ? s.rig.ForwardAccepted() : s.rig.GateAccepted();
  const std::size_t forwarded_before = s.rig.ForwardAccepted();

  s.rig.Break(fault, op.path, op.html, op.query_has, op.forwarded);
  const auto start = Clock::now();
  std::string seen;
  long rc = 0;
  long limit_ms = kBudgetMs + kSlackMs + op.own_wait_ms;
  switch (op.kind) {
    case Kind::kLogin:
    case Kind::kSync:
    case Kind::kLogout:
      rc = op.call(s, &seen);
      break;
    case Kind::kAsync:
      rc = op.call(s, &seen);
      EXPECT_EQ(rc, 0) << "an asynchronous call is accepted before its request";
      EXPECT_TRUE(WaitUntil([&] { return s.callback.calls.load() >= 1; }, limit_ms)) << "no completion";
      break;
    case Kind::kHealth:
      limit_ms += kHealthPollMs;
      if (expected != 0) {
        EXPECT_TRUE(s.errors.WaitFor("error", 1, limit_ms)) << "no error reported";
      } else {
        // Two polls that report nothing: the second comes two periods and
        // the first poll's own time after the check started, so that is
        // the bound here, not one period past the retry budget.
        limit_ms = 2 * kHealthPollMs + kSlackMs;
        EXPECT_TRUE(s.rig.WaitForTargets(op.path, 2, limit_ms));
      }
      break;
    case Kind::kBackground:
      // The status thread polls once an alarm listener is set.
      limit_ms += kPollMs;
      s.kivara.SetOnAlarmStatusListener(&s.alarms);
      if (expected != 0) {
        EXPECT_TRUE(s.errors.WaitFor("error", 1, limit_ms)) << "no error reported";
      } else {
        EXPECT_TRUE(s.alarms.WaitFor("alarm", 1, limit_ms)) << "no alarm state reported";
      }
      break;
    case Kind::kControl:
      rc = s.kivara.CamControl(kPanRight);
      EXPECT_EQ(rc, 0) << LastErrorOf(s.kivara).text;
      if (expected != 0) {
        EXPECT_TRUE(s.errors.WaitFor("error", 1, limit_ms)) << "no error reported";
      } else {
        // The job repeats its request every cycle while the answers come.
        limit_ms += 3 * kControlCycleMs;
        EXPECT_TRUE(s.rig.WaitForTargets(op.path, 3, limit_ms)) << "the job does not repeat";
      }
      break;
  }
  const long elapsed = ElapsedMs(start);
  EXPECT_LE(elapsed, limit_ms);
  // A time-out is waited for on every attempt.
  if (expect == Expect::kTransport && TimesOut(fault)) {
    EXPECT_GE(elapsed, attempts * kTimeoutSeconds * 1000 - 50);
  }
  if (op.kind == Kind::kControl) {
    // A stop call sends the movement at zero once and repeats nothing; a
    // job that failed has sent its last request.
    if (expected == 0) {
      EXPECT_EQ(s.kivara.CamControl(kHalt), 0) << LastErrorOf(s.kivara).text;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(3 * kControlCycleMs));
  }

  // What the application sees.
  const std::vector<RecordingListener::Call> errors = s.errors.CallsOf("error");
  if (background) {
    // Background failures reach the error listener only.
    EXPECT_EQ(LastErrorOf(s.kivara).code, 0);
    if (expected != 0) {
      ASSERT_EQ(errors.size(), 1u);
      EXPECT_EQ(errors[0].a, -expected);
    } else {
      EXPECT_TRUE(errors.empty()) << errors[0].a;
    }
  } else {
    EXPECT_EQ(rc, expected == 0 || (op.failure_is_not_fatal && !gate_fault) ? 0 : -1);
    EXPECT_EQ(LastErrorOf(s.kivara).code, -expected) << LastErrorOf(s.kivara).text;
    if (expected != 0) {
      ASSERT_FALSE(errors.empty());
      EXPECT_EQ(errors.back().a, -expected);
    }
    if (op.inspect) seen += op.inspect(s);
    if (own != nullptr) {
      EXPECT_EQ(seen, own->seen);
    } else if (expected == 0 && op.kind != Kind::kLogin) {
      EXPECT_EQ(seen, expect == Expect::kUnreadable ? op.unreadable_seen : op.good_seen);
    } else if (op.kind == Kind::kSync && expected != 0) {
      EXPECT_EQ(seen, op.failed_seen) << "a failed call leaves the caller's record as it was";
    }
  }
  if (op.kind == Kind::kAsync) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(s.callback.calls.load(), 1) << "completion is called exactly once";
  }

  // What the device got: each attempt once for a failed exchange, one
  // request for an answer that came, and nothing after a failure that ends
  // the operation.
  const std::vector<std::string> targets = s.rig.Targets();
  std::string all;
  for (const std::string& t : targets) all += "\n  " + t;
  std::size_t faulted = 0;
  std::size_t last_faulted = 0;
  for (std::size_t i = 0; i < targets.size(); ++i) {
    if (s.rig.IsFaulted(targets[i])) {
      ++faulted;
      last_faulted = i + 1;
    }
  }
  EXPECT_EQ(s.rig.ElsewhereRequests(), 0u) << "a redirect left the device";
  const std::size_t forwarded_connections = s.rig.ForwardAccepted() - forwarded_before;
  if (!op.uses_forwarding || (!op.forwarded && expected != 0)) {
    EXPECT_EQ(forwarded_connections, 0u) << "only a forwarded request goes to the forwarded port";
  } else if (!(op.forwarded && gate_fault)) {
    EXPECT_GE(forwarded_connections, 1u) << "the forwarded request went elsewhere";
  }
  if (gate_fault) {
    // Nothing reached the device behind the gate.
    if (op.forwarded) {
      EXPECT_EQ(faulted, 0u) << all;
    } else {
      EXPECT_TRUE(targets.empty()) << all;
    }
    const std::size_t connections = (op.forwarded ? s.rig.ForwardAccepted() : s.rig.GateAccepted()) - accepted_before;
    const std::size_t exchanges = own != nullptr ? static_cast<std::size_t>(own->exchanges) : 1u;
    EXPECT_EQ(connections, fault == DeviceFault::kReset ? exchanges * static_cast<std::size_t>(attempts) : 0u);
  } else {
    if (op.kind == Kind::kHealth && expect != Expect::kTransport) {
      EXPECT_GE(faulted, 2u) << all;  // every poll asks again
    } else if (op.kind == Kind::kControl && expected == 0) {
      // The repeats, then the stop.
      EXPECT_GE(faulted, 4u) << all;
      ASSERT_FALSE(targets.empty());
      EXPECT_NE(targets.back().find(op.stop_has), std::string::npos) << all;
    } else if (expect == Expect::kTransport) {
      EXPECT_EQ(faulted, static_cast<std::size_t>(attempts)) << all;
    } else {
      EXPECT_EQ(faulted, expected == 0 ? op.answered_requests : 1u) << all;
    }
  }
  if (expected != 0 && !gate_fault) {
    if (op.failure_is_not_fatal) {
      EXPECT_LT(last_faulted, targets.size()) << "the other pages are read" << all;
    } else if (expect == Expect::kTransport) {
      // (An unreadable answer may be found so only once the operation's
      // other pages have come.)
      EXPECT_EQ(last_faulted, targets.size()) << "a request after the failed exchange" << all;
    }
  }

  // Once the device answers again, so does the session.
  s.rig.Heal();
  s.errors.Clear();
  switch (op.kind) {
    case Kind::kLogin:
      if (rc == 0) {
        EXPECT_EQ(s.kivara.Logout(), 0);
      }
      EXPECT_EQ(op.call(s, &seen), 0) << LastErrorOf(s.kivara).text;
      break;
    case Kind::kLogout:
      EXPECT_EQ(s.kivara.Login(), 0) << LastErrorOf(s.kivara).text;
      break;
    case Kind::kSync:
      seen.clear();
      EXPECT_EQ(op.call(s, &seen), 0) << LastErrorOf(s.kivara).text;
      if (op.inspect) seen += op.inspect(s);
      EXPECT_EQ(seen, op.good_seen);
      break;
    case Kind::kAsync:
      EXPECT_EQ(op.call(s, &seen), 0);
      EXPECT_TRUE(WaitUntil([&] { return s.callback.calls.load() >= 2; }, limit_ms));
      break;
    case Kind::kHealth:
      s.errors.Clear();
      EXPECT_EQ(s.kivara.Logout(), 0);
      EXPECT_EQ(s.kivara.Login(), 0) << LastErrorOf(s.kivara).text;
      break;
    case Kind::kBackground:
      // A failed poll silences the thread until the next login.
      s.alarms.Clear();
      EXPECT_EQ(s.kivara.Logout(), 0);
      EXPECT_EQ(s.kivara.Login(), 0) << LastErrorOf(s.kivara).text;
      EXPECT_TRUE(s.alarms.WaitFor("alarm", 1, limit_ms));
      break;
    case Kind::kControl:
      s.rig.ClearRequests();
      EXPECT_EQ(s.kivara.CamControl(kPanRight), 0) << LastErrorOf(s.kivara).text;
      EXPECT_TRUE(s.rig.WaitForTargets(op.path, 2, 2 * kControlCycleMs + kSlackMs));
      EXPECT_EQ(s.kivara.CamControl(kHalt), 0) << LastErrorOf(s.kivara).text;
      break;
  }
  EXPECT_TRUE(s.errors.CallsOf("error").empty());
  s.kivara.SetOnAlarmStatusListener(nullptr);
}

std::vector<MatrixCase> AllCases() {
  std::vector<MatrixCase> cases;
  for (std::size_t op = 0; op < Operations().size(); ++op) {
    for (DeviceFault fault : AllFaults()) cases.emplace_back(op, fault);
  }
  return cases;
}

INSTANTIATE_TEST_SUITE_P(Matrix, FaultMatrixTest, ::testing::ValuesIn(AllCases()),
                         [](const ::testing::TestParamInfo<MatrixCase>& info) {
                           return std::string(Operations()[std::get<0>(info.param)].name) + "_" +
                                  FaultName(std::get<1>(info.param));
                         });

}  // namespace
}  // namespace tarn::testing
