// CKivara: forwards every member to the one DeviceSession its copies share.
#include "kivara/kivara.h"

#include <cstring>

#include "api/facade_guard.h"
#include "core/error_text.h"

using tarn::DeviceSession;
using tarn::Fn;
using tarn::Guarded;

namespace {

// The application's copies share one handle; when the last goes, the
// session is shut down on that thread and the handle's reference dropped.
// The session itself is freed by whoever holds the last reference: the
// application's thread, or a library thread whose listener call destroyed
// the last copy, once that thread has nothing left to do in it.
std::shared_ptr<DeviceSession> NewSession() {
  // Runs from the constructor, outside Guarded, so it has to catch for itself: an exception let
  // through would reach the application.
  try {
    std::shared_ptr<DeviceSession> owner = DeviceSession::Create();
    DeviceSession* session = owner.get();
    // Two counts are at work: the returned handle counts the CKivara copies, while the owner
    // captured in its deleter is one reference to the session itself. With two copies the handle's
    // count is 2, and the deleter runs when it reaches 0. Should the handle's own bookkeeping fail
    // to allocate, shared_ptr runs the deleter before it throws, so the session is still shut
    // down.
    return std::shared_ptr<DeviceSession>(session, [owner](DeviceSession* s) mutable {
      // Shutdown comes first because dropping owner may free the session that s points to.
      s->Shutdown();
      // The deleter lives as long as the handle's control block, so the reference is dropped
      // explicitly; the lambda is mutable for this.
      owner.reset();
    });
  } catch (...) {
    // Null marks a failed creation: Guarded answers it with -1, and GetLastError reports it as
    // 901.
    return nullptr;
  }
}

}  // namespace

// Construction succeeds even when no session could be made; the forwarded calls then return -1.
CKivara::CKivara() : session_(NewSession()) {}
// A copy shares the session rather than starting one, so parameters, login and listeners are
// common to both. A copy of an object without a session has none either.
CKivara::CKivara(const CKivara& other) = default;
// Assignment lets go of the old handle; if this was its last holder, the old session is shut down
// within the assignment.
CKivara& CKivara::operator=(const CKivara& other) = default;
CKivara::~CKivara() = default;

// Builds the whole body of a member: for Login, a Guarded call with Fn::kLogin whose lambda
// returns s.Login(). Capturing by reference is enough because Guarded runs the lambda before it
// returns, and a raw pointer is enough because Guarded takes its own lease. Accessors such as
// camera_setup() are evaluated inside the lambda, so their exceptions are caught too.
#define KIVARA_FORWARD(fn, call) return Guarded(session_.get(), Fn::fn, [&](DeviceSession& s) { return s.call; })

long CKivara::SetParameter(KivaraNetworkParam param) { KIVARA_FORWARD(kSetParameter, SetParameter(param)); }
long CKivara::Login() { KIVARA_FORWARD(kLogin, Login()); }
long CKivara::Logout() { KIVARA_FORWARD(kLogout, Logout()); }
long CKivara::SetUID(const char* uid) { KIVARA_FORWARD(kSetUID, SetUID(uid)); }
long CKivara::GetUID(char* uid, long size) { KIVARA_FORWARD(kGetUID, GetUID(uid, size)); }
long CKivara::StopConnection() { KIVARA_FORWARD(kStopConnection, StopConnection(false)); }

long CKivara::SetOnErrorListener(IKivaraListener* l) { KIVARA_FORWARD(kSetOnErrorListener, SetOnErrorListener(l)); }
long CKivara::SetOnDeviceStatusListener(IKivaraListener* l) {
  KIVARA_FORWARD(kSetOnDeviceStatusListener, SetOnDeviceStatusListener(l));
}
long CKivara::SetOnOperationStatusListener(IKivaraListener* l) {
  KIVARA_FORWARD(kSetOnOperationStatusListener, SetOnOperationStatusListener(l));
}
long CKivara::SetOnAlarmStatusListener(IKivaraListener* l) {
  KIVARA_FORWARD(kSetOnAlarmStatusListener, SetOnAlarmStatusListener(l));
}
long CKivara::SetOnRecCtrlStatusListener(IKivaraListener* l) {
  KIVARA_FORWARD(kSetOnRecCtrlStatusListener, SetOnRecCtrlStatusListener(l));
}

long CKivara::CamControl(KivaraCamCtlInfo info) { KIVARA_FORWARD(kCamControl, continuous_control().CamControl(info)); }
long CKivara::SetCamPosition(KivaraCamPosInfo info) {
  KIVARA_FORWARD(kSetCamPosition, camera_setup().SetCamPosition(info));
}
long CKivara::GetCamPosition(KivaraCamPosInfo* info) {
  KIVARA_FORWARD(kGetCamPosition, camera_setup().GetCamPosition(info));
}
// info is this call's own copy and the lambda just refers to it, so work that goes on after the
// return must not keep that reference.
long CKivara::CamOperation(KivaraCamOpeInfo info, int async, IAppDeviceCB* cb) {
  KIVARA_FORWARD(kCamOperation, camera_operations().CamOperation(info, async, cb));
}
long CKivara::GetCamOperationStatus(long channel, long* status) {
  KIVARA_FORWARD(kGetCamOperationStatus, camera_operations().GetCamOperationStatus(channel, status));
}
long CKivara::CamCentering(KivaraCamCenterInfo info) {
  KIVARA_FORWARD(kCamCentering, camera_setup().CamCentering(info));
}
// Uses CamCentering's function value, so an exception that ends in the guard gives the same error
// for both members.
long CKivara::CamCentering2(KivaraCamCenterInfo info) {
  KIVARA_FORWARD(kCamCentering, camera_setup().CamCentering2(info));
}
long CKivara::CamAuxControl(KivaraCamAuxInfo info) {
  KIVARA_FORWARD(kCamAuxControl, camera_setup().CamAuxControl(info));
}
long CKivara::GetCamAuxStatus(long channel, long aux_no, long* status) {
  KIVARA_FORWARD(kGetCamAuxStatus, camera_setup().GetCamAuxStatus(channel, aux_no, status));
}

long CKivara::AlarmOperation(KivaraAlarmOpeInfo info, int async, IAppDeviceCB* cb) {
  KIVARA_FORWARD(kAlarmOperation, alarm().Operate(info, async, cb));
}
long CKivara::GetAlarmStatus(long* status) { KIVARA_FORWARD(kGetAlarmStatus, alarm().Status(status)); }
long CKivara::RecControl(KivaraRecCtlInfo info, int async, IAppDeviceCB* cb) {
  KIVARA_FORWARD(kRecControl, rec().Control(info, async, cb));
}
long CKivara::GetRecControlStatus(long channel, long* status) {
  KIVARA_FORWARD(kGetRecControlStatus, rec().Status(channel, status));
}

long CKivara::SearchOperation(KivaraSearchCtlInfo info, int async, IAppDeviceCB* cb, CKivaraSearchResult* result) {
  KIVARA_FORWARD(kSearchOperation, search().Search(info, async, cb, result));
}
long CKivara::SearchOperationEx(KivaraSearchCtlInfo info, int async, IAppDeviceCB* cb, CKivaraSearchResultEx* result) {
  KIVARA_FORWARD(kSearchOperationEx, search().SearchEx(info, async, cb, result));
}
long CKivara::VMDSearchOperationEx(KivaraVMDSearchCtlInfo info, int async, IAppDeviceCB* cb,
                                   CKivaraSearchResultEx* result) {
  KIVARA_FORWARD(kVMDSearchOperationEx, search().VmdSearch(info, async, cb, result));
}
long CKivara::SearchCancel() { KIVARA_FORWARD(kSearchCancel, search().Cancel()); }

long CKivara::GetLog(long kind, long count, KivaraLogInfo* entries) {
  KIVARA_FORWARD(kGetLog, log().Get(kind, count, entries));
}
long CKivara::GetDeviceCurrentInfo() { KIVARA_FORWARD(kGetDeviceCurrentInfo, current_info().Refresh()); }
long CKivara::GetInfoString(const char* key, char* value, long size) {
  KIVARA_FORWARD(kGetInfoString, current_info().GetInfoString(key, value, size));
}
long CKivara::GetConnectedCamInfo(const char* mask, KivaraConnectedCamInfo* records) {
  KIVARA_FORWARD(kGetConnectedCamInfo, info().GetConnectedCamInfo(mask, records));
}
long CKivara::GetDeviceInfo(KivaraDeviceInfo* out) {
  KIVARA_FORWARD(kGetDeviceInfo, info().FetchDeviceInfo(out, Fn::kGetDeviceInfo));
}
long CKivara::GetDevTimeZone(KivaraTimezoneInfo* info) {
  KIVARA_FORWARD(kGetDevTimeZone, camera_setup().GetDevTimeZone(info));
}
long CKivara::GetCamAspectRatio(long channel, long* ratio) {
  KIVARA_FORWARD(kGetCamAspectRatio, camera_setup().GetCamAspectRatio(channel, ratio));
}
long CKivara::SetMultiAutoStMode(long channel, long multicast_auto, long codec, long stream) {
  KIVARA_FORWARD(kSetMultiAutoStMode, camera_setup().SetMultiAutoStMode(channel, multicast_auto, codec, stream));
}
long CKivara::SetCameraTime(const char* date_time, long summer_time) {
  KIVARA_FORWARD(kSetCameraTime, camera_setup().SetCameraTime(date_time, summer_time));
}
long CKivara::SetPersonalID(const char* name) { KIVARA_FORWARD(kSetPersonalID, camera_setup().SetPersonalID(name)); }
long CKivara::CameraLEDControl(long mode) { KIVARA_FORWARD(kCameraLEDControl, camera_setup().CameraLEDControl(mode)); }

// Handles the null session before forwarding, because Guarded would return just -1 and there is no
// core that could have recorded an error.
long CKivara::GetLastError(long* code, char* text, long size) {
  if (!session_) {
    // Without a session the only failure there can have been is its creation.
    const int32_t failure = tarn::ErrorCodeOf(tarn::Lead::k1, tarn::Stage::k1, Fn::kNone, 901);
    // NewSession keeps no trace of what was thrown, so whatever the cause, it is reported as 901,
    // the number Guarded uses for bad_alloc, with kNone as the function.
    tarn::FormatErrorText(failure, text, size);
    // The number is handed out negated, widened to long first; a caller that wants just the text
    // may pass null for code.
    if (code != nullptr) *code = -static_cast<long>(failure);
    return 0;
  }
  KIVARA_FORWARD(kGetLastError, GetLastError(code, text, size));
}
