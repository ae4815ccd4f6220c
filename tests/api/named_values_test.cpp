// The named values of kivara_values.h against the numbers the library uses.
#include <gtest/gtest.h>

#include <string>

#include "core/error_code.h"
#include "info/log_answer.h"
#include "kivara/kivara.h"
#include "kivara/kivara_values.h"

namespace {

namespace fid = kivara::error_function_id;
using tarn::Fn;

constexpr bool SameId(long named, Fn fn) { return named == static_cast<long>(fn); }
static_assert(SameId(fid::kSetParameter, Fn::kSetParameter) && SameId(fid::kLogin, Fn::kLogin) &&
              SameId(fid::kLogout, Fn::kLogout) && SameId(fid::kSetUID, Fn::kSetUID) &&
              SameId(fid::kGetUID, Fn::kGetUID) && SameId(fid::kStopConnection, Fn::kStopConnection) &&
              SameId(fid::kSetOnErrorListener, Fn::kSetOnErrorListener) &&
              SameId(fid::kSetOnDeviceStatusListener, Fn::kSetOnDeviceStatusListener) &&
              SameId(fid::kSetOnOperationStatusListener, Fn::kSetOnOperationStatusListener) &&
              SameId(fid::kSetOnAlarmStatusListener, Fn::kSetOnAlarmStatusListener) &&
              SameId(fid::kSetOnRecCtrlStatusListener, Fn::kSetOnRecCtrlStatusListener) &&
              SameId(fid::kCamControl, Fn::kCamControl) && SameId(fid::kSetCamPosition, Fn::kSetCamPosition) &&
              SameId(fid::kGetCamPosition, Fn::kGetCamPosition) && SameId(fid::kCamOperation, Fn::kCamOperation) &&
              SameId(fid::kAlarmOperation, Fn::kAlarmOperation) &&
              SameId(fid::kSearchOperation, Fn::kSearchOperation) && SameId(fid::kRecControl, Fn::kRecControl) &&
              SameId(fid::kGetLog, Fn::kGetLog) && SameId(fid::kGetConnectedCamInfo, Fn::kGetConnectedCamInfo) &&
              SameId(fid::kGetDeviceInfo, Fn::kGetDeviceInfo) && SameId(fid::kGetLastError, Fn::kGetLastError) &&
              SameId(fid::kGetRecControlStatus, Fn::kGetRecControlStatus) &&
              SameId(fid::kGetAlarmStatus, Fn::kGetAlarmStatus) &&
              SameId(fid::kGetCamOperationStatus, Fn::kGetCamOperationStatus) &&
              SameId(fid::kStatusListener, Fn::kListenerThread) && SameId(fid::kHealthCheck, Fn::kHealthCheck) &&
              SameId(fid::kSearchOperationEx, Fn::kSearchOperationEx) &&
              SameId(fid::kGetDevTimeZone, Fn::kGetDevTimeZone) &&
              SameId(fid::kVMDSearchOperationEx, Fn::kVMDSearchOperationEx) &&
              SameId(fid::kSearchCancel, Fn::kSearchCancel) && SameId(fid::kCamAuxControl, Fn::kCamAuxControl) &&
              SameId(fid::kGetCamAuxStatus, Fn::kGetCamAuxStatus) && SameId(fid::kCamCentering, Fn::kCamCentering) &&
              SameId(fid::kGetDeviceCurrentInfo, Fn::kGetDeviceCurrentInfo) &&
              SameId(fid::kGetInfoString, Fn::kGetInfoString) &&
              SameId(fid::kGetCamAspectRatio, Fn::kGetCamAspectRatio) &&
              SameId(fid::kSetMultiAutoStMode, Fn::kSetMultiAutoStMode) &&
              SameId(fid::kSetCameraTime, Fn::kSetCameraTime) && SameId(fid::kSetPersonalID, Fn::kSetPersonalID) &&
              SameId(fid::kCameraLEDControl, Fn::kCameraLEDControl));
static_assert(kivara::log_kind::kAccess == static_cast<long>(tarn::LogKind::kAccess) &&
              kivara::log_kind::kNetwork == static_cast<long>(tarn::LogKind::kNetwork) &&
              kivara::log_kind::kError == static_cast<long>(tarn::LogKind::kError) &&
              kivara::log_kind::kEvent == static_cast<long>(tarn::LogKind::kEvent));

// What the helpers make of the numbers that real failures record.
struct Decoded {
  const char* call;
  long detail, function, stage, leading;
};

long FailAndCode(const char* call) {
  CKivara device;
  const std::string name = call;
  long result = 0;
  if (name == "SetParameter") {
    KivaraNetworkParam p{};
    p.DeviceType = 5;
    result = device.SetParameter(p);
  } else if (name == "CamControl") {
    result = device.CamControl(KivaraCamCtlInfo{1, 0, 0, 0, 0, 0});
  } else if (name == "GetCamOperationStatus") {
    long status = 0;
    result = device.GetCamOperationStatus(1, &status);
  }
  EXPECT_EQ(result, -1) << call;
  long code = 0;
  device.GetLastError(&code, nullptr, 0);
  return code;
}

TEST(NamedValues, ErrorHelpersSplitRecordedNumbers) {
  namespace err = kivara::error;
  const Decoded cases[] = {
      {"SetParameter", 201, fid::kSetParameter, 1, 2},
      {"CamControl", err::kNotLoggedIn, fid::kCamControl, 1, 2},
      {"GetCamOperationStatus", err::kNotLoggedIn, fid::kGetCamOperationStatus, 1, 2},
  };
  for (const Decoded& c : cases) {
    const long code = FailAndCode(c.call);
    ASSERT_LT(code, 0) << c.call;
    EXPECT_EQ(kivara::error_detail(code), c.detail) << c.call;
    EXPECT_EQ(kivara::error_function(code), c.function) << c.call;
    EXPECT_EQ(kivara::error_stage(code), c.stage) << c.call;
    EXPECT_EQ(kivara::error_leading(code), c.leading) << c.call;
    EXPECT_EQ(kivara::error_category(code), c.detail / 100) << c.call;
    EXPECT_EQ(kivara::error_detail(-code), kivara::error_detail(code)) << c.call;
  }
}

}  // namespace
