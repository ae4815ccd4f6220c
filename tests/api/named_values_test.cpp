// The named values of kivara_values.h against the numbers the library uses.
#include <gtest/gtest.h>

#include <string>

#include "core/error_code.h"
#include "core/error_text.h"
#include "info/log_answer.h"
#include "kivara/kivara.h"
#include "kivara/kivara_values.h"
#include "support/kivara_test_util.h"
#include "support/sim_session.h"

namespace {

namespace fid = kivara::error_function_id;
using tarn::Fn;

// The cast turns the library's enumerator into the plain long of the public header, and constexpr
// lets the comparison run at compile time.
constexpr bool SameId(long named, Fn fn) { return named == static_cast<long>(fn); }
// One false pair makes the whole condition false and stops the build, so a function number changed
// on one side never reaches a test run. A function id added to the header needs its pair added
// here, since nothing derives the list. In the pair kStatusListener and Fn::kListenerThread the
// two sides use different names for one number.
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
  // The name picks the branch in FailAndCode. A new row needs a branch there; without one no call
  // is made, the result stays 0 and the check for -1 fails.
  const char* call;
  // The parts the helpers must find in one code. The hundreds of the detail also give the expected
  // category, so 201 stands for category 2.
  long detail, function, stage, leading;
};

// Makes one call fail on a new CKivara and returns the code it recorded. The object never logs in,
// which is what makes CamControl and GetCamOperationStatus fail, and as it is new for each name
// the code cannot be left over from an earlier row.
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
    // The pointer is valid, so the missing login is what fails the call and not a null argument.
    result = device.GetCamOperationStatus(1, &status);
  }
  EXPECT_EQ(result, -1) << call;
  long code = 0;
  // A null text of size 0 asks for the code alone. The call must not record itself: the rows
  // expect the function id of the call that failed, not that of GetLastError.
  device.GetLastError(&code, nullptr, 0);
  return code;
}

// Takes the code of a real failure apart again. For the first row the helpers must give detail
// 201, the id of SetParameter, stage 1, leading 2 and, as 201 / 100 in whole numbers is 2,
// category 2.
TEST(NamedValues, ErrorHelpersSplitRecordedNumbers) {
  namespace err = kivara::error;
  const Decoded cases[] = {
      {"SetParameter", 201, fid::kSetParameter, 1, 2},
      {"CamControl", err::kNotLoggedIn, fid::kCamControl, 1, 2},
      {"GetCamOperationStatus", err::kNotLoggedIn, fid::kGetCamOperationStatus, 1, 2},
  };
  for (const Decoded& c : cases) {
    const long code = FailAndCode(c.call);
    // The code starts at 0 in FailAndCode, so a GetLastError that wrote nothing ends the test
    // here, before a 0 is split into parts.
    ASSERT_LT(code, 0) << c.call;
    EXPECT_EQ(kivara::error_detail(code), c.detail) << c.call;
    EXPECT_EQ(kivara::error_function(code), c.function) << c.call;
    EXPECT_EQ(kivara::error_stage(code), c.stage) << c.call;
    EXPECT_EQ(kivara::error_leading(code), c.leading) << c.call;
    EXPECT_EQ(kivara::error_category(code), c.detail / 100) << c.call;
    // The detail must not depend on the sign, so a caller may pass the code as recorded or without
    // its minus.
    EXPECT_EQ(kivara::error_detail(-code), kivara::error_detail(code)) << c.call;
  }
}

// Every named detail is one the library has a message for: a number that
// slipped in the header would give "Error message is not defined.".
TEST(NamedValues, EveryNamedDetailHasAMessage) {
  namespace err = kivara::error;
  // The list is kept by hand: a detail added to the header is not covered until it stands here.
  // The last three come from argument_error, once without a member and twice with one.
  const long details[] = {err::kBadDeviceType,
                          err::kBadAccessType,
                          err::kBadHttpUrl,
                          err::kBadHttpPort,
                          err::kBadTimeOut,
                          err::kBadProxyName,
                          err::kBadProxyPort,
                          err::kBadRetryCount,
                          err::kBadRetryTime,
                          err::kBadUserName,
                          err::kBadPassword,
                          err::kBadHealthCheck,
                          err::kFirstArgumentError,
                          err::kLastArgumentError,
                          err::kNotLoggedIn,
                          err::kBadAnswer,
                          err::kWrongCredentials,
                          err::kNotSupported,
                          err::kSessionEnded,
                          err::kNoPanTiltZoom,
                          err::kNoFocus,
                          err::kFocusYields,
                          err::kNoChannelInfo,
                          err::kNoAutoMode,
                          err::kAlreadyRunning,
                          err::kNoTrigger,
                          err::kNoSearchKind,
                          err::kWrongFamily,
                          err::kNoPresetDelete,
                          err::kSdBackupIgnored,
                          err::kBadTimeOrder,
                          err::kSearchTooLate,
                          err::kPortForwardingOff,
                          err::kNoPortForwardingPage,
                          err::kPresetDuringAutoPan,
                          err::kHomePositionFixed,
                          err::kLoginUserExcess,
                          err::kLoginNetwork,
                          err::kLoginHost,
                          err::kLoginConfiguring,
                          err::kLoginMeasuring,
                          err::kLoginConfigUser,
                          err::kLoginRebooting,
                          err::kLoginSleeping,
                          err::kLoginPlayOnly,
                          err::kLoginNoDisk,
                          err::kLoginAddressSetup,
                          err::kLoginChangingSettings,
                          err::kLoginPowerFailure,
                          err::kLoginSystemError,
                          err::kLoginRefused,
                          err::kEmptyAnswer,
                          err::kNoBackFocus,
                          err::kNoLumora,
                          err::kNoSearch,
                          err::kNoCurrentInfo,
                          err::kNoSuchKey,
                          err::kNoPresets,
                          err::kOneChannelOnly,
                          err::kNoPresetSequence,
                          err::kNoAutoSort,
                          err::kNoPatrol,
                          err::kNoSuchPatrol,
                          err::kCameraTimeTooLate,
                          err::kCameraTimeTooEarly,
                          err::kBadTimeFormat,
                          err::kClientFailed,
                          err::kConnectionFailed,
                          err::kRequestFailed,
                          err::kSendFailed,
                          err::kAuthentication,
                          err::kNoSuchPage,
                          err::kAccessDenied,
                          err::kDeviceError,
                          err::kUnexpectedAnswer,
                          err::kTimedOut,
                          err::kReadFailed,
                          err::kOutOfMemory,
                          err::kThreadFailed,
                          err::kObjectFailed,
                          err::kException,
                          kivara::argument_error(1),
                          kivara::argument_error(2, 3),
                          kivara::argument_error(4, 9)};
  for (const long detail : details) {
    char text[1000] = {};
    // The formatter takes a whole code, so the detail is put into the last digits of an
    // eight-digit number: 201 becomes 30000201, which fits into int32_t. The ASSERT ends the test
    // at the first detail without a text and prints it.
    ASSERT_TRUE(tarn::FormatErrorText(static_cast<int32_t>(30000000 + detail), text, sizeof text)) << detail;
    // With 0 as its start, rfind can match only at the beginning, so this checks the prefix and
    // leaves the wording after it open.
    EXPECT_EQ(std::string(text).rfind("[Kivara] ", 0), 0u) << detail << ": " << text;
  }
  // The number is 300 plus ten times the argument plus the member: argument 1, member 2 gives 300
  // + 10 + 2 = 312, and argument 3 without a member gives 300 + 30 + 0 = 330.
  EXPECT_EQ(kivara::argument_error(1, 2), 312);
  EXPECT_EQ(kivara::argument_error(3), 330);
}

// The named limits are the library's: a value at the limit passes, one
// beyond it fails with that member's argument error.
TEST(NamedValues, LimitsAreTheOnesTheLibraryChecks) {
  tarn::testing::SimSession camera(tarn::sim::Family::kCamera, "CM-104");
  ASSERT_TRUE(camera.ok);
  namespace pos = kivara::cam_position;
  // The first two rows put pan, tilt, zoom and focus on their limits together and must pass, so
  // the limits are inclusive. Each later row moves one value a single step beyond its limit, so
  // that the detail can point at one member: kMinPan - 1 must give argument_error(1, 2), which is
  // 312.
  struct Case {
    KivaraCamPosInfo info;
    long detail;  // 0: accepted
  } positions[] = {
      {{1, pos::kMinPan, pos::kMinTilt, pos::kMinZoom, pos::kMinFocus}, 0},
      {{1, pos::kMaxPan, pos::kMaxTilt, pos::kMaxZoom, pos::kMaxFocus}, 0},
      {{1, pos::kMinPan - 1, 0, pos::kMinZoom, pos::kMinFocus}, kivara::argument_error(1, 2)},
      {{1, pos::kMaxPan + 1, 0, pos::kMinZoom, pos::kMinFocus}, kivara::argument_error(1, 2)},
      {{1, 0, pos::kMinTilt - 1, pos::kMinZoom, pos::kMinFocus}, kivara::argument_error(1, 3)},
      {{1, 0, pos::kMaxTilt + 1, pos::kMinZoom, pos::kMinFocus}, kivara::argument_error(1, 3)},
      {{1, 0, 0, pos::kMinZoom - 1, pos::kMinFocus}, kivara::argument_error(1, 4)},
      {{1, 0, 0, pos::kMaxZoom + 1, pos::kMinFocus}, kivara::argument_error(1, 4)},
      {{1, 0, 0, pos::kMinZoom, pos::kMinFocus - 1}, kivara::argument_error(1, 5)},
      {{1, 0, 0, pos::kMinZoom, pos::kMaxFocus + 1}, kivara::argument_error(1, 5)},
  };
  for (const Case& c : positions) {
    SCOPED_TRACE(c.detail);
    const long result = camera.kivara.SetCamPosition(c.info);
    EXPECT_EQ(result, c.detail == 0 ? 0 : -1);
    // A refused value returns -1 and leaves its detail as the last error; for an accepted one the
    // return value 0 is the whole check.
    if (c.detail != 0) {
      EXPECT_EQ(kivara::error_detail(tarn::testing::LastErrorOf(camera.kivara).code), c.detail);
    }
  }

  namespace side = kivara::centering;
  // One side is at its maximum and the other at its minimum, so a single call shows that both
  // bounds are accepted.
  EXPECT_EQ(camera.kivara.CamCentering({1, 0, 0, side::kMaxPictureSide, side::kMinPictureSide}), 0);
  EXPECT_EQ(camera.kivara.CamCentering({1, 0, 0, side::kMaxPictureSide + 1, 480}), -1);
  EXPECT_EQ(kivara::error_detail(tarn::testing::LastErrorOf(camera.kivara).code), kivara::argument_error(1, 4));

  namespace when = kivara::date_time;
  // Unlike the position limits, the two named times are themselves refused: kCameraTimeBefore
  // gives kCameraTimeTooLate and kCameraTimeAfter gives kCameraTimeTooEarly. An accepted time has
  // to lie between them, as the one in 2006 does.
  const struct {
    const char* time;
    long detail;
  } times[] = {{when::kCameraTimeBefore, kivara::error::kCameraTimeTooLate},
               {when::kCameraTimeAfter, kivara::error::kCameraTimeTooEarly},
               {"2006/01/01 00:00:00", 0}};
  for (const auto& t : times) {
    SCOPED_TRACE(t.time);
    // The 2006 text has 10 + 1 + 8 = 19 characters, so kLength has to be 19, without the
    // terminating null, and both named times must be just as long.
    ASSERT_EQ(std::string(t.time).size(), static_cast<std::size_t>(when::kLength));
    EXPECT_EQ(camera.kivara.SetCameraTime(t.time, kivara::summer_time::kOff), t.detail == 0 ? 0 : -1);
    if (t.detail != 0) {
      EXPECT_EQ(kivara::error_detail(tarn::testing::LastErrorOf(camera.kivara).code), t.detail);
    }
  }

  // One more than kMaxLength, for the terminating null.
  char uid[kivara::uid::kMaxLength + 1] = {};
  ASSERT_EQ(camera.kivara.GetUID(uid, sizeof uid), 0);
  EXPECT_STREQ(uid, kivara::uid::kCameraOrEncoder);
  camera.kivara.StopConnection();
  // Without a connection GetUID still succeeds and reports kNone. The buffer is the one used
  // before, so a call that wrote nothing would leave the old id there and fail the comparison.
  ASSERT_EQ(camera.kivara.GetUID(uid, sizeof uid), 0);
  EXPECT_STREQ(uid, kivara::uid::kNone);
}

}  // namespace
