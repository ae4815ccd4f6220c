/// \file kivara_values.h
/// Named values of the tarnlib API.
///
/// Every enumerated argument, record member and listener value of kivara.h
/// as a named constant, and the parts of an error number. The values are the
/// numbers the members take and return (long, as in kivara.h); nothing here
/// changes a signature, so a program may use the names or the numbers.
///
/// @code
/// #include <kivara/kivara.h>
/// #include <kivara/kivara_values.h>
///
/// KivaraNetworkParam p{};
/// p.DeviceType = kivara::device_type::kCobalt;
/// p.AccessType = kivara::access_type::kDirect;
/// ...
/// KivaraCamOpeInfo recall{2, kivara::cam_operation::kPresetRecall, 3};
/// if (device.CamOperation(recall, 0, nullptr) != 0) {
///   long code = 0;
///   device.GetLastError(&code, nullptr, 0);
///   if (kivara::error_detail(code) == kivara::error::kNotLoggedIn) ...
/// }
/// @endcode
#ifndef KIVARA_KIVARA_VALUES_H_
#define KIVARA_KIVARA_VALUES_H_

namespace kivara {

/// KivaraNetworkParam::DeviceType: the device family.
namespace device_type {
inline constexpr long kBrisk = 0;    ///< Brisk recorder
inline constexpr long kCobalt = 1;   ///< Cobalt recorder
inline constexpr long kCamera = 2;   ///< network camera
inline constexpr long kEncoder = 3;  ///< video encoder
inline constexpr long kFlint = 4;    ///< Flint recorder
}  // namespace device_type

/// KivaraNetworkParam::AccessType: how the device is reached.
namespace access_type {
inline constexpr long kSystem = 0;  ///< the system's proxy settings (the usual proxy environment variables)
inline constexpr long kDirect = 1;  ///< directly, no proxy
inline constexpr long kProxy = 2;   ///< through ProxyName:ProxyPort
}  // namespace access_type

/// KivaraNetworkParam::lHealthCheck.
namespace health_check {
inline constexpr long kOff = 0;  ///< no health check
inline constexpr long kOn = 1;   ///< watch the session's status every 3 s after login
}  // namespace health_check

/// Limits of the connection parameters that SetParameter checks.
namespace param_limit {
inline constexpr long kMinTimeOut = 1;     ///< HttpTimeOut, seconds
inline constexpr long kMaxTimeOut = 60;    ///< HttpTimeOut, seconds
inline constexpr long kMaxRetryCount = 255;  ///< RetryCount
inline constexpr long kMaxRetryTime = 600;   ///< RetryTime, seconds
inline constexpr long kMaxPort = 65535;      ///< HttpPort and ProxyPort
inline constexpr long kMaxTextLength = 255;  ///< HttpURL, ProxyName, UserName, Password, bytes
}  // namespace param_limit

/// The highest channel number of any device (recorders have up to 64).
inline constexpr long kMaxChannels = 64;

/// KivaraCamCtlInfo: ranges of the continuous-control speeds (CamControl).
/// Every value zero ends the movement.
namespace cam_control {
inline constexpr long kMaxPan = 256;   ///< lPan: -256 left .. 256 right
inline constexpr long kMaxTilt = 256;  ///< lTilt: -256 up .. 256 down
inline constexpr long kMaxZoom = 4;    ///< lZoom: -4 wide .. 4 tele
inline constexpr long kMaxFocus = 4;   ///< lFocus: -4 near .. 4 far
inline constexpr long kStop = 0;       ///< a speed of zero: no movement of that control
}  // namespace cam_control

/// KivaraCamCtlInfo::lIris.
namespace iris {
inline constexpr long kNone = 0;   ///< no iris change
inline constexpr long kOpen = 1;   ///< open (brighter)
inline constexpr long kClose = 2;  ///< close (darker)
inline constexpr long kReset = 3;  ///< back to the automatic iris
}  // namespace iris

/// KivaraCamOpeInfo::lOperation: the operation CamOperation runs.
namespace cam_operation {
inline constexpr long kAutoOff = 0;         ///< end the automatic mode (track, pan, sequence, sort, patrol)
inline constexpr long kAutoTrack = 1;       ///< start auto track
inline constexpr long kAutoPan = 2;         ///< start auto pan
inline constexpr long kAutoFocus = 3;       ///< focus once automatically
inline constexpr long kPresetSet = 4;       ///< store the current position as preset lValue (1..)
inline constexpr long kPresetRecall = 5;    ///< go to preset lValue (0 = home position)
inline constexpr long kPresetDelete = 6;    ///< delete preset lValue (1..)
inline constexpr long kBackFocus = 7;       ///< automatic back focus
inline constexpr long kLumora = 8;          ///< the Lumora image mode: lValue 0 off, 1 on
inline constexpr long kPresetSequence = 9;  ///< start the preset sequence
inline constexpr long kAutoSort = 10;       ///< start auto sort
inline constexpr long kPatrol = 11;         ///< start patrol lValue (1..4)
inline constexpr long kHomePosition = 0;    ///< lValue of kPresetRecall for the home position
inline constexpr long kMaxPatrol = 4;       ///< highest patrol number of any model
}  // namespace cam_operation

/// A channel's operation status: GetCamOperationStatus and
/// IKivaraListener::OnOperationStatus.
namespace operation_status {
inline constexpr long kNone = 0;             ///< no automatic mode runs
inline constexpr long kAutoTrack = 1;        ///< auto track runs
inline constexpr long kAutoPan = 2;          ///< auto pan runs
inline constexpr long kPresetSequence = 9;   ///< the preset sequence runs
inline constexpr long kAutoSort = 10;        ///< auto sort runs
inline constexpr long kPatrol = 11;          ///< a patrol runs
}  // namespace operation_status

/// KivaraCamAuxInfo::lAuxNo and lState (CamAuxControl).
namespace aux_control {
inline constexpr long kMaxAuxNo = 2;  ///< lAuxNo: 0 .. 2 (an encoder's 0 is its output 3)
inline constexpr long kOff = 0;       ///< lState: the output closed ("nc")
inline constexpr long kOn = 1;        ///< lState: the output open ("no")
}  // namespace aux_control

/// The state GetCamAuxStatus reads.
namespace aux_status {
inline constexpr long kClosed = 0;   ///< the device reports "close"
inline constexpr long kOpen = 1;     ///< the device reports "open"
inline constexpr long kOff = 2;      ///< the device reports "off"
inline constexpr long kUnknown = 3;  ///< anything else, or no state in the answer
}  // namespace aux_status

/// KivaraAlarmOpeInfo::lOperation (AlarmOperation).
namespace alarm_operation {
inline constexpr long kNone = 0;        ///< nothing is sent
inline constexpr long kReset = 1;       ///< reset the alarm
inline constexpr long kTriggerOn = 2;   ///< switch the trigger of lChannel on (Cobalt, Flint)
inline constexpr long kTriggerOff = 3;  ///< switch the trigger off (Cobalt, Flint)
}  // namespace alarm_operation

/// The alarm indication of GetAlarmStatus and IKivaraListener::OnAlarmStatus.
namespace alarm_indication {
inline constexpr long kNone = 0;         ///< no alarm
inline constexpr long kAlarm = 1;        ///< an alarm is on
inline constexpr long kNotReported = 2;  ///< the device did not report it
}  // namespace alarm_indication

/// KivaraRecCtlInfo (RecControl) and the recording status of
/// GetRecControlStatus and IKivaraListener::OnRecCtrlStatus.
namespace recording {
inline constexpr long kWholeDevice = 0;   ///< lChannel 0: every channel of the recorder
inline constexpr long kStop = 0;          ///< lControl: stop recording
inline constexpr long kStart = 1;         ///< lControl: start recording
inline constexpr long kNotRecording = 0;  ///< status: not recording
inline constexpr long kRecording = 1;     ///< status: recording
}  // namespace recording

/// The camera connection of a recorder channel: KivaraConnectedCamInfo::lStatus
/// and IKivaraListener::OnDeviceStatus.
namespace camera_status {
inline constexpr long kNoCamera = 0;      ///< no camera on the channel
inline constexpr long kConnected = 1;     ///< the camera is connected
inline constexpr long kNotConnected = 2;  ///< a camera is configured but not connected
}  // namespace camera_status

/// The kind argument of GetLog.
namespace log_kind {
inline constexpr long kAccess = 0;   ///< the access log
inline constexpr long kNetwork = 1;  ///< the network log (protocol and message names filled in)
inline constexpr long kError = 2;    ///< the error log
inline constexpr long kEvent = 3;    ///< the event log
}  // namespace log_kind

/// GetCamAspectRatio.
namespace aspect_ratio {
inline constexpr long k4x3 = 0;   ///< 4:3 (or any other than 16:9)
inline constexpr long k16x9 = 1;  ///< 16:9
}  // namespace aspect_ratio

/// The arguments of SetMultiAutoStMode (channel, multicast, codec, stream).
namespace multicast {
inline constexpr long kOff = 0;    ///< automatic multicast off
inline constexpr long kOn = 1;     ///< automatic multicast on
inline constexpr long kMpeg = 1;   ///< codec: the MPEG stream settings
inline constexpr long kH264 = 3;   ///< codec: the H.264 stream settings
inline constexpr long kStream1 = 1;  ///< the first stream (cameras and encoders)
inline constexpr long kStream2 = 2;  ///< the second stream (cameras only)
}  // namespace multicast

/// Summer time: the value argument of SetCameraTime and
/// KivaraTimezoneInfo::lSummerTime.
namespace summer_time {
inline constexpr long kOff = 0;  ///< standard time
inline constexpr long kOn = 1;   ///< summer time
}  // namespace summer_time

/// The mode argument of CameraLEDControl: the camera's own indicator-lamp
/// mode numbers, passed through unchanged.
namespace led_mode {
inline constexpr long kMin = 0;   ///< lowest mode
inline constexpr long kMax = 13;  ///< highest mode
}  // namespace led_mode

/// Limits of the searches.
namespace search {
inline constexpr long kMaxResults = 3000;  ///< at most this many records per search
inline constexpr long kMaxVmdAreas = 4;    ///< motion-detection areas of VMDSearchOperationEx
}  // namespace search

/// Error numbers. GetLastError and IKivaraListener::OnError give minus the
/// eight-digit number 3 L S F F D D D: L the leading digit (1 or 2), S the
/// stage (1 checks before a request, 2 the exchange and its answer, 3 device
/// identification, 9 an object that could not be created), F F the
/// operation (the function id, e.g. 13 for CamControl) and D D D the detail,
/// which selects the message. The helpers take the number with either sign.
inline constexpr long error_number(long code) { return code < 0 ? -code : code; }
/// The three-digit detail: 2xx a connection parameter, 3xx an argument, 6xx
/// the state, the device's answer or its capabilities, 7xx the HTTP
/// exchange, 9xx resources.
inline constexpr long error_detail(long code) { return error_number(code) % 1000; }
/// The operation that failed: the function id, 0 to 45 (see error_function_id).
inline constexpr long error_function(long code) { return error_number(code) % 100000 / 1000; }
/// The stage digit S: 1, 2, 3 or 9.
inline constexpr long error_stage(long code) { return error_number(code) % 1000000 / 100000; }
/// The leading digit L: 1 or 2.
inline constexpr long error_leading(long code) { return error_number(code) % 10000000 / 1000000; }
/// The hundreds of the detail: 2, 3, 6, 7 or 9.
inline constexpr long error_category(long code) { return error_detail(code) / 100; }

/// Details that applications commonly act on (the complete list of messages
/// is in the reference).
namespace error {
inline constexpr long kNotLoggedIn = 601;          ///< the session is not in the state the member needs
inline constexpr long kBadAnswer = 602;            ///< the device's login answer is not what was expected
inline constexpr long kWrongCredentials = 603;     ///< user name or password refused
inline constexpr long kNotSupported = 604;         ///< the family or model does not have the operation
inline constexpr long kSessionEnded = 605;         ///< the device no longer knows the session (UID invalid)
inline constexpr long kNoChannelInfo = 609;        ///< no device information for the channel
inline constexpr long kAlreadyRunning = 611;       ///< already executed (a search runs; logged in already)
inline constexpr long kWrongFamily = 615;          ///< the device is of another family than DeviceType
inline constexpr long kFirstLoginRefusal = 624;    ///< first of the login refusals 624-638
inline constexpr long kLastLoginRefusal = 638;     ///< last of the login refusals 624-638
inline constexpr long kEmptyAnswer = 639;          ///< the device answered with no content
inline constexpr long kNoSearch = 642;             ///< SearchCancel without a running search
inline constexpr long kNoCurrentInfo = 643;        ///< GetInfoString before GetDeviceCurrentInfo
inline constexpr long kNoSuchKey = 644;            ///< GetInfoString of a key the device did not report
inline constexpr long kSendFailed = 704;           ///< the request could not be sent (connection refused, unreachable)
inline constexpr long kAuthentication = 705;       ///< HTTP authentication failed (wrong user name or password)
inline constexpr long kNoSuchPage = 706;           ///< the device has no such page (HTTP 404)
inline constexpr long kAccessDenied = 707;         ///< the device denied access (HTTP 403)
inline constexpr long kDeviceError = 708;          ///< the device failed (HTTP 5xx)
inline constexpr long kUnexpectedAnswer = 709;     ///< another HTTP status, or an answer without the expected key
inline constexpr long kTimedOut = 710;             ///< no answer within HttpTimeOut
inline constexpr long kReadFailed = 712;           ///< the answer could not be read to its end
inline constexpr long kOutOfMemory = 901;          ///< memory could not be had
inline constexpr long kThreadFailed = 902;         ///< a thread could not be started (or 64 operations are in flight)
inline constexpr long kObjectFailed = 903;         ///< an object could not be created
inline constexpr long kException = 999;            ///< an answer could not be read, or an internal failure
}  // namespace error

/// The function ids of error_function: the operation named in the message.
namespace error_function_id {
inline constexpr long kNone = 0;
inline constexpr long kSetParameter = 1;
inline constexpr long kLogin = 2;
inline constexpr long kLogout = 3;
inline constexpr long kSetUID = 4;
inline constexpr long kGetUID = 5;
inline constexpr long kStopConnection = 6;
inline constexpr long kSetOnErrorListener = 7;
inline constexpr long kSetOnDeviceStatusListener = 8;
inline constexpr long kSetOnOperationStatusListener = 9;
inline constexpr long kSetOnAlarmStatusListener = 10;
inline constexpr long kSetOnRecCtrlStatusListener = 12;
inline constexpr long kCamControl = 13;
inline constexpr long kSetCamPosition = 14;
inline constexpr long kGetCamPosition = 15;
inline constexpr long kCamOperation = 16;
inline constexpr long kAlarmOperation = 17;
inline constexpr long kSearchOperation = 19;
inline constexpr long kRecControl = 20;
inline constexpr long kGetLog = 21;
inline constexpr long kGetConnectedCamInfo = 22;
inline constexpr long kGetDeviceInfo = 23;
inline constexpr long kGetLastError = 26;
inline constexpr long kGetRecControlStatus = 27;
inline constexpr long kGetAlarmStatus = 28;
inline constexpr long kGetCamOperationStatus = 29;
inline constexpr long kStatusListener = 30;  ///< the status-listener thread's polls
inline constexpr long kHealthCheck = 31;
inline constexpr long kSearchOperationEx = 32;
inline constexpr long kGetDevTimeZone = 33;
inline constexpr long kVMDSearchOperationEx = 34;
inline constexpr long kSearchCancel = 35;
inline constexpr long kCamAuxControl = 36;
inline constexpr long kGetCamAuxStatus = 37;
inline constexpr long kCamCentering = 38;  ///< CamCentering and CamCentering2
inline constexpr long kGetDeviceCurrentInfo = 39;
inline constexpr long kGetInfoString = 40;
inline constexpr long kGetCamAspectRatio = 41;
inline constexpr long kSetMultiAutoStMode = 42;
inline constexpr long kSetCameraTime = 43;
inline constexpr long kSetPersonalID = 44;
inline constexpr long kCameraLEDControl = 45;
}  // namespace error_function_id

}  // namespace kivara

#endif  // KIVARA_KIVARA_VALUES_H_
