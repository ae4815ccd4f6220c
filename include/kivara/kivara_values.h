/// \file kivara_values.h
/// Named values of the tarnlib API.
///
/// Every enumerated argument, record member and listener value of kivara.h
/// as a named constant, and the parts of an error number. The values are the
/// numbers the members take and return (long, as in kivara.h); nothing here
/// changes a signature, so a program may use the names or the numbers.
///
/// @code
/// KivaraNetworkParam p{};
/// p.DeviceType = kivara::device_type::kCobalt;
/// p.AccessType = kivara::access_type::kDirect;
/// p.HttpURL = "192.0.2.10";
/// p.HttpPort = 80;
/// p.HttpTimeOut = 10;
/// p.ProxyName = "";
/// p.UserName = "operator";
/// p.Password = password;
/// p.lHealthCheck = kivara::health_check::kOn;
/// device.SetParameter(p);
///
/// KivaraCamOpeInfo recall{2, kivara::cam_operation::kPresetRecall, 3};
/// if (device.CamOperation(recall, kivara::call_mode::kSynchronous, nullptr) != 0) {
///   long code = 0;
///   device.GetLastError(&code, nullptr, 0);
///   if (kivara::error_detail(code) == kivara::error::kNotLoggedIn) std::puts("log in first");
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
inline constexpr long kMinTimeOut = 1;       ///< HttpTimeOut, seconds
inline constexpr long kMaxTimeOut = 60;      ///< HttpTimeOut, seconds
inline constexpr long kMaxRetryCount = 255;  ///< RetryCount
inline constexpr long kMaxRetryTime = 600;   ///< RetryTime, seconds
inline constexpr long kMaxPort = 65535;      ///< HttpPort and ProxyPort
inline constexpr long kMaxTextLength = 255;  ///< HttpURL, ProxyName, UserName, Password, bytes
}  // namespace param_limit

/// The highest channel number of any device (recorders have up to 64).
inline constexpr long kMaxChannels = 64;

/// The async argument of CamOperation, AlarmOperation, RecControl and the
/// searches.
namespace call_mode {
inline constexpr int kSynchronous = 0;   ///< the call returns when the device has answered
inline constexpr int kAsynchronous = 1;  ///< the call returns once its worker runs; an IAppDeviceCB completes it
}  // namespace call_mode

/// Session identifiers (UIDs): GetUID and SetUID.
namespace uid {
inline constexpr const char* kNone = "-1";            ///< no session: before login and after a stop
inline constexpr const char* kCameraOrEncoder = "0";  ///< the UID of every camera and encoder session
inline constexpr long kMaxLength = 16;                ///< characters of a UID, without its terminating zero
}  // namespace uid

/// KivaraDeviceInfo::ModelClass: what the identification found.
namespace model_class {
inline constexpr long kFirstRecorder = 0;  ///< recorders give their model number, 0 to 13
inline constexpr long kLastRecorder = 13;  ///< the highest recorder model number
inline constexpr long kCamera = 100;       ///< every camera model
inline constexpr long kEncoder = 200;      ///< every encoder model
inline constexpr long kUnknown = 999;      ///< a model the library does not know (after Logout too)
}  // namespace model_class

/// KivaraCamCtlInfo: ranges of the continuous-control speeds (CamControl).
/// Every value zero ends the movement.
namespace cam_control {
inline constexpr long kMaxPan = 256;   ///< lPan: -256 left .. 256 right
inline constexpr long kMaxTilt = 256;  ///< lTilt: -256 up .. 256 down
inline constexpr long kMaxZoom = 4;    ///< lZoom: -4 wide .. 4 tele
inline constexpr long kMaxFocus = 4;   ///< lFocus: -4 near .. 4 far
inline constexpr long kStop = 0;       ///< a speed of zero: no movement of that control
}  // namespace cam_control

/// KivaraCamPosInfo: the ranges SetCamPosition accepts, in the camera's
/// own units (models hold a value beyond their own limit to that limit).
namespace cam_position {
inline constexpr long kMinPan = 0;       ///< lPan, lowest
inline constexpr long kMaxPan = 3599;    ///< lPan, highest
inline constexpr long kMinTilt = -300;   ///< lTilt, lowest
inline constexpr long kMaxTilt = 900;    ///< lTilt, highest
inline constexpr long kMinZoom = 10;     ///< lZoom, widest
inline constexpr long kMaxZoom = 360;    ///< lZoom, farthest
inline constexpr long kMinFocus = 14;    ///< lFocus, nearest
inline constexpr long kMaxFocus = 9999;  ///< lFocus, farthest
}  // namespace cam_position

/// KivaraCamCenterInfo: the picture sizes CamCentering and CamCentering2
/// accept.
namespace centering {
inline constexpr long kMinPictureSide = 1;      ///< lWidth and lHeight, smallest
inline constexpr long kMaxPictureSide = 65535;  ///< lWidth and lHeight, largest
}  // namespace centering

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
inline constexpr long kMaxPreset = 256;     ///< highest preset number of any model (some have 64)
inline constexpr long kLumoraOff = 0;       ///< lValue of kLumora: the mode off
inline constexpr long kLumoraOn = 1;        ///< lValue of kLumora: the mode on
inline constexpr long kMaxPatrol = 4;       ///< highest patrol number of any model
}  // namespace cam_operation

/// A channel's operation status: GetCamOperationStatus and
/// IKivaraListener::OnOperationStatus.
namespace operation_status {
inline constexpr long kNone = 0;            ///< no automatic mode runs
inline constexpr long kAutoTrack = 1;       ///< auto track runs
inline constexpr long kAutoPan = 2;         ///< auto pan runs
inline constexpr long kPresetSequence = 9;  ///< the preset sequence runs
inline constexpr long kAutoSort = 10;       ///< auto sort runs
inline constexpr long kPatrol = 11;         ///< a patrol runs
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
inline constexpr long kOff = 0;      ///< automatic multicast off
inline constexpr long kOn = 1;       ///< automatic multicast on
inline constexpr long kMpeg = 1;     ///< codec: the MPEG stream settings
inline constexpr long kH264 = 3;     ///< codec: the H.264 stream settings
inline constexpr long kStream1 = 1;  ///< the first stream (cameras and encoders)
inline constexpr long kStream2 = 2;  ///< the second stream (cameras only)
}  // namespace multicast

/// KivaraTimezoneInfo::lTimeZone: minutes east of UTC.
namespace time_zone {
inline constexpr long kMinOffset = -720;  ///< the westernmost offset, UTC-12:00
inline constexpr long kMaxOffset = 780;   ///< the easternmost offset, UTC+13:00
}  // namespace time_zone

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
inline constexpr long kMaxResults = 3000;   ///< at most this many records per search
inline constexpr long kMaxVmdAreas = 4;     ///< motion-detection areas of VMDSearchOperationEx
inline constexpr long kMaxCameraText = 64;  ///< characters of a channel selection (pszCamera)
}  // namespace search

/// The date-time texts of the searches and of SetCameraTime.
namespace date_time {
inline constexpr const char* kFormat = "YYYY/MM/DD hh:mm:ss";  ///< their form (653 otherwise)
inline constexpr long kLength = 19;                            ///< their length (the 3xx of the text otherwise)
inline constexpr const char* kSearchEndBefore = "2035/01/01 00:00:00";   ///< a search's end is earlier (619)
inline constexpr const char* kCameraTimeBefore = "2036/01/01 00:00:00";  ///< SetCameraTime is earlier (651)
inline constexpr const char* kCameraTimeAfter = "2005/12/31 23:59:59";   ///< SetCameraTime is later (652)
}  // namespace date_time

/// KivaraVMDSearchCtlInfo: the mask and the areas' sensitivity.
namespace vmd {
inline constexpr long kMinMask = 0;         ///< lMask: the shortest detection (1 s)
inline constexpr long kMaxMask = 3;         ///< lMask: the longest (a day on Flint, 10 min on Cobalt 12 and 13)
inline constexpr long kAreaOff = 0;         ///< lSensitiveN: the area is not searched
inline constexpr long kMaxSensitivity = 3;  ///< lSensitiveN: the most sensitive
}  // namespace vmd

/// Error numbers. GetLastError and IKivaraListener::OnError give minus the
/// eight-digit number 3 L S F F D D D: L the leading digit (1 or 2), S the
/// stage (1 checks before a request, 2 the exchange and its answer, 3 device
/// identification, 9 an object that could not be created), F F the
/// operation (the function id, 13 for CamControl and so on) and D D D the detail,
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

/// The detail of a 3xx error: argument (1 to 4) of the member, or member
/// (1 to 9) of the record given as that argument, was null or out of range;
/// argument_error(1, 2) is 312, the second member of the first argument.
inline constexpr long argument_error(long argument, long member = 0) { return 300 + 10 * argument + member; }

/// Every detail the library records (error_detail), with its cause; the
/// reference's page on error numbers has the messages.
namespace error {
inline constexpr long kBadDeviceType = 201;  ///< SetParameter: DeviceType not 0 to 4
inline constexpr long kBadAccessType = 202;  ///< SetParameter: AccessType not 0 to 2
/// SetParameter: HttpURL null, too long or with another character; a request: HttpURL empty.
inline constexpr long kBadHttpUrl = 203;
inline constexpr long kBadHttpPort = 204;         ///< SetParameter: HttpPort not 0 to 65535
inline constexpr long kBadTimeOut = 205;          ///< SetParameter: HttpTimeOut not 1 to 60
inline constexpr long kBadProxyName = 206;        ///< SetParameter: ProxyName null, too long or with another character
inline constexpr long kBadProxyPort = 207;        ///< SetParameter: ProxyPort not 0 to 65535
inline constexpr long kBadRetryCount = 208;       ///< SetParameter: RetryCount not 0 to 255
inline constexpr long kBadRetryTime = 209;        ///< SetParameter: RetryTime not 0 to 600
inline constexpr long kBadUserName = 210;         ///< SetParameter: UserName null, too long, with ':' or with another character
inline constexpr long kBadPassword = 211;         ///< SetParameter: Password null, too long or with another character
inline constexpr long kBadHealthCheck = 212;      ///< SetParameter: lHealthCheck not 0 or 1
inline constexpr long kFirstArgumentError = 310;  ///< the lowest 3xx detail (see argument_error)
inline constexpr long kLastArgumentError = 349;   ///< the highest 3xx detail
inline constexpr long kNotLoggedIn = 601;  ///< the session is not in the state the member needs (most need a login)
/// A recorder's login answer is neither a UID nor a login key; a health check started twice.
inline constexpr long kBadAnswer = 602;
inline constexpr long kWrongCredentials = 603;  ///< the recorder refused the user name or password at login
inline constexpr long kNotSupported = 604;      ///< the family or model does not have the operation; nothing was sent
inline constexpr long kSessionEnded = 605;      ///< health check: the device has ended the session (UID invalid)
/// The model cannot pan, tilt or zoom (CamControl: that value set to 0), or centre.
inline constexpr long kNoPanTiltZoom = 606;
inline constexpr long kNoFocus = 607;        ///< CamControl: the model cannot focus (focus set to 0)
inline constexpr long kFocusYields = 608;    ///< CamControl: focus with pan, tilt or zoom (focus set to 0)
inline constexpr long kNoChannelInfo = 609;  ///< the recorder reports no camera on the channel
inline constexpr long kNoAutoMode = 610;     ///< CamOperation: no auto track, auto pan or auto focus on the target
/// A search runs already; of HealthCheck: the health check could not start at login.
inline constexpr long kAlreadyRunning = 611;
inline constexpr long kNoTrigger = 613;       ///< AlarmOperation: the device has no alarm triggers
inline constexpr long kNoSearchKind = 614;    ///< a search selects no event kind of the family
inline constexpr long kWrongFamily = 615;     ///< the device is of another family than DeviceType
inline constexpr long kNoPresetDelete = 616;  ///< CamOperation: the target cannot delete presets
/// A Cobalt search with SD backup and other kinds: runs without SD backup.
inline constexpr long kSdBackupIgnored = 617;
inline constexpr long kBadTimeOrder = 618;           ///< a search's end is not after its start
inline constexpr long kSearchTooLate = 619;          ///< a search's end is 2035/01/01 or later
inline constexpr long kPortForwardingOff = 620;      ///< preset delete through a Cobalt: its port forwarding is off
inline constexpr long kNoPortForwardingPage = 621;   ///< preset delete through a Cobalt: it has no port-forwarding page
inline constexpr long kPresetDuringAutoPan = 622;    ///< CamOperation: storing a preset while auto pan runs
inline constexpr long kHomePositionFixed = 623;      ///< CamOperation: storing or deleting preset 0, the home position
inline constexpr long kLoginUserExcess = 624;        ///< login refused: too many users
inline constexpr long kLoginNetwork = 625;           ///< login refused: network not possible
inline constexpr long kLoginHost = 626;              ///< login refused: host not admitted
inline constexpr long kLoginConfiguring = 627;       ///< login refused: the recorder is being configured
inline constexpr long kLoginMeasuring = 628;         ///< login refused: the recorder is measuring
inline constexpr long kLoginConfigUser = 629;        ///< login refused: configuration user not admitted
inline constexpr long kLoginRebooting = 630;         ///< login refused: the recorder is rebooting
inline constexpr long kLoginSleeping = 631;          ///< login refused: the recorder sleeps
inline constexpr long kLoginPlayOnly = 632;          ///< login refused: the recorder only plays back
inline constexpr long kLoginNoDisk = 633;            ///< login refused: the recorder has no disk
inline constexpr long kLoginAddressSetup = 634;      ///< login refused: its address is being set up
inline constexpr long kLoginChangingSettings = 635;  ///< login refused: its settings are being changed
inline constexpr long kLoginPowerFailure = 636;      ///< login refused: power failure
inline constexpr long kLoginSystemError = 637;       ///< login refused: system error
inline constexpr long kLoginRefused = 638;           ///< login refused for another reason
inline constexpr long kFirstLoginRefusal = 624;      ///< first of the login refusals 624-638
inline constexpr long kLastLoginRefusal = 638;       ///< last of the login refusals 624-638
inline constexpr long kEmptyAnswer = 639;            ///< the device answered with no content
inline constexpr long kNoBackFocus = 640;            ///< CamOperation: the target has no automatic back focus
inline constexpr long kNoLumora = 641;               ///< CamOperation: the target has no Lumora mode
inline constexpr long kNoSearch = 642;               ///< SearchCancel without a running search
/// GetInfoString before GetDeviceCurrentInfo (its message says "GetDevCurrentInfo").
inline constexpr long kNoCurrentInfo = 643;
inline constexpr long kNoSuchKey = 644;           ///< GetInfoString of a key the device did not report
inline constexpr long kNoPresets = 645;           ///< CamOperation: the target has no presets
inline constexpr long kOneChannelOnly = 646;      ///< a motion search with more than one channel
inline constexpr long kNoPresetSequence = 647;    ///< CamOperation: the target has no preset sequence
inline constexpr long kNoAutoSort = 648;          ///< CamOperation: the target has no auto sort
inline constexpr long kNoPatrol = 649;            ///< CamOperation: the target has no patrol
inline constexpr long kNoSuchPatrol = 650;        ///< CamOperation: a patrol number above the target's
inline constexpr long kCameraTimeTooLate = 651;   ///< SetCameraTime: 2036/01/01 or later
inline constexpr long kCameraTimeTooEarly = 652;  ///< SetCameraTime: 2005/12/31 23:59:59 or earlier
inline constexpr long kBadTimeFormat = 653;       ///< a date-time text not of the form YYYY/MM/DD hh:mm:ss
inline constexpr long kClientFailed = 701;        ///< the HTTP client could not be set up
inline constexpr long kConnectionFailed = 702;    ///< the connection could not be prepared
inline constexpr long kRequestFailed = 703;       ///< the request could not be created (too long, for one)
inline constexpr long kSendFailed = 704;          ///< the device was not reached (refused, unreachable, name unknown,
                                                  ///< connection broken) or a stop cancelled the request
inline constexpr long kAuthentication = 705;      ///< HTTP 401: the device refused the user name or password
inline constexpr long kNoSuchPage = 706;          ///< HTTP 404: the device has no such page
inline constexpr long kAccessDenied = 707;        ///< HTTP 403: the device denied access
inline constexpr long kDeviceError = 708;         ///< HTTP 500: the device failed
/// Another HTTP status, an answer without the expected key, or a search that did not end.
inline constexpr long kUnexpectedAnswer = 709;
inline constexpr long kTimedOut = 710;     ///< no answer within HttpTimeOut
inline constexpr long kReadFailed = 712;   ///< the answer broke off while it was read
inline constexpr long kOutOfMemory = 901;  ///< memory could not be had; CamControl: its job thread did not start
/// A thread could not be started, 64 operations are in flight, or no request could be prepared.
inline constexpr long kThreadFailed = 902;
inline constexpr long kObjectFailed = 903;  ///< an asynchronous operation's request could not be prepared
inline constexpr long kException = 999;     ///< an answer could not be read, or an internal failure
}  // namespace error

/// The function ids of error_function: the member (or thread) named at the
/// end of the message, whose text each constant gives.
namespace error_function_id {
inline constexpr long kNone = 0;                          ///< "( )": no error recorded
inline constexpr long kSetParameter = 1;                  ///< "(SetParameter)"
inline constexpr long kLogin = 2;                         ///< "(Login)"
inline constexpr long kLogout = 3;                        ///< "(Logout)"
inline constexpr long kSetUID = 4;                        ///< "(SetUID)"
inline constexpr long kGetUID = 5;                        ///< "(GetUID)"
inline constexpr long kStopConnection = 6;                ///< "(StopConnection)"
inline constexpr long kSetOnErrorListener = 7;            ///< "(SetOnErrorListener)"
inline constexpr long kSetOnDeviceStatusListener = 8;     ///< "(SetOnDeviceStatusListener)"
inline constexpr long kSetOnOperationStatusListener = 9;  ///< "(SetOnOperationStatusListener)"
inline constexpr long kSetOnAlarmStatusListener = 10;     ///< "(SetOnAlarmStatusListener)"
inline constexpr long kSetOnRecCtrlStatusListener = 12;   ///< "(SetOnRecCtrlStatusListener)"
inline constexpr long kCamControl = 13;                   ///< "(CamControl)"
inline constexpr long kSetCamPosition = 14;               ///< "(SetCamPosition)"
inline constexpr long kGetCamPosition = 15;               ///< "(GetCamPosition)"
inline constexpr long kCamOperation = 16;                 ///< "(CamOperation)"
inline constexpr long kAlarmOperation = 17;               ///< "(AlarmOperation)"
inline constexpr long kSearchOperation = 19;              ///< "(SearchOperation)"
inline constexpr long kRecControl = 20;                   ///< "(RecControl)"
inline constexpr long kGetLog = 21;                       ///< "(GetLog)"
/// "(GetConnectedCamInfo )", with its blank; also the status listener's camera query.
inline constexpr long kGetConnectedCamInfo = 22;
inline constexpr long kGetDeviceInfo = 23;          ///< "(GetDeviceInfo)"
inline constexpr long kGetLastError = 26;           ///< "(GetLastError)"
inline constexpr long kGetRecControlStatus = 27;    ///< "(GetRecControlStatus)"
inline constexpr long kGetAlarmStatus = 28;         ///< "(GetAlarmStatus)"
inline constexpr long kGetCamOperationStatus = 29;  ///< "(GetCamOperationStatus)"
/// "(ListennerThread)": the status-listener thread's polls (spelt so in the message).
inline constexpr long kStatusListener = 30;
inline constexpr long kHealthCheck = 31;           ///< "(HealthCheck)"
inline constexpr long kSearchOperationEx = 32;     ///< "(SearchOperationEx)"
inline constexpr long kGetDevTimeZone = 33;        ///< "(GetDevTimeZone)"
inline constexpr long kVMDSearchOperationEx = 34;  ///< "(VMDSearchOperationEx)"
inline constexpr long kSearchCancel = 35;          ///< "(SearchCancel)"
inline constexpr long kCamAuxControl = 36;         ///< "(CamAuxControl)"
inline constexpr long kGetCamAuxStatus = 37;       ///< "(GetCamAuxStatus)"
inline constexpr long kCamCentering = 38;          ///< "(CamCentering)": CamCentering and CamCentering2
inline constexpr long kGetDeviceCurrentInfo = 39;  ///< "(GetDeviceCurrentInfo)"
inline constexpr long kGetInfoString = 40;         ///< "(GetInfoString)"
inline constexpr long kGetCamAspectRatio = 41;     ///< "(GetCamAspectRatio)"
inline constexpr long kSetMultiAutoStMode = 42;    ///< "(SetMultiAutoStMode)"
inline constexpr long kSetCameraTime = 43;         ///< "(SetCameraTime)"
inline constexpr long kSetPersonalID = 44;         ///< "(SetPersonalID)"
inline constexpr long kCameraLEDControl = 45;      ///< "(CameraLEDControl)"
}  // namespace error_function_id

}  // namespace kivara

#endif  // KIVARA_KIVARA_VALUES_H_
