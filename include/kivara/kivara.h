/// \file kivara.h
/// The public interface of tarnlib: the records, the two interfaces that an
/// application implements and the three exported classes.
///
/// An application creates one CKivara per device, gives it the connection
/// parameters (CKivara::SetParameter), logs in (CKivara::Login) and then
/// drives the device through the members of CKivara. Every member returns a
/// long result: 0 on success, -1 on failure, with the failure's error number
/// and message available through CKivara::GetLastError and already passed to
/// the error listener. <kivara/kivara_values.h> names every value that the
/// records and members take (kivara::device_type::kCobalt, ...). The main
/// page of the reference explains the model;
/// \ref errors "Error numbers" lists every error with its cause, and
/// \ref threads "Threads and blocking" the words used below.
///
/// Each member of CKivara says under "Thread" from where it may be called,
/// under "Blocks" how long it can take, and under "Errors" every detail (the
/// last three digits of the error number) that it can record, with its
/// cause; the failures of a request to the device (the exchange errors)
/// are listed once, in \ref errors_exchange.
///
/// Thread safety in short: the members of one CKivara may be called from
/// several threads at once, and from inside listener and completion calls
/// (Logout, StopConnection, the listener setters and the destruction of the
/// last CKivara included). StopConnection may be called at any time, also
/// while Login, SetUID or Logout runs on another thread: it cancels them (a
/// stopped Login fails and never leaves the session logged in). Login, Logout
/// and SetUID should not overlap one another.
///
/// The periodic work of every session (the status polls, the health check,
/// the operation-status delivery, the continuous-control jobs) runs on a
/// few event loops that the
/// process's sessions share (one per processor unless
/// CKivara::SetEventLoopCount says otherwise), never on a thread of each
/// session. Its listener calls are made on a pool of library threads that
/// the sessions share, never on the loops: one call at a time for each
/// kind of notification of a session (the status listeners of a session
/// share one turn, the operation-status listener and the health check's
/// errors have one each, and so has each continuous-control job's failure),
/// in the order of the changes. Completion callbacks and their errors come
/// from the asynchronous workers and search workers; the error listener
/// also from the thread that met the error. Inside such a call an
/// application may call any member of the CKivara, Logout, StopConnection
/// and the listener setters included, and may destroy the CKivara, even its
/// last copy: a stop never waits for the thread it is called on, and a
/// session destroyed from one of its own threads is freed once that thread
/// has nothing left to do in it. A stop or a setter made inside such a call
/// does not wait for a listener or completion call on another library
/// thread that is itself stopping or destroying the session, or waiting in
/// a setter; that call ends on its own. A stop or a setter made on an
/// application thread waits for every call it concerns. Blocking members
/// (Login, device operations) called inside a listener call block it
/// meanwhile, which delays the notifications that come after it (of that
/// kind and session, or of that worker); other sessions and other kinds of
/// notification go on, as they do past a listener call that blocks
/// (another pool thread takes over). A listener call that blocks holds up,
/// for as long as it blocks, the setter of its listener, StopConnection,
/// Logout and the destruction of the last CKivara made on application
/// threads. A listener may be freed once a setter that replaced it has
/// returned on an application thread, or once the last CKivara is
/// destroyed; a completion callback once its completion has returned.
#ifndef KIVARA_KIVARA_H_
#define KIVARA_KIVARA_H_

#include <memory>

#include "kivara/version.h"

#if defined(KIVARA_BUILDING_LIBRARY)
#define KIVARA_API __attribute__((visibility("default")))
#else
#define KIVARA_API
#endif

// ---------------------------------------------------------------------------
// Records.

/// Connection parameters, checked and copied by CKivara::SetParameter.
///
/// Texts are zero-terminated and may be empty; each of the four texts holds
/// at most 255 characters, each an ASCII letter or digit, '-', '.' or ':'
/// (':' not in UserName), so an address, a host name or an IPv6 literal,
/// never a path or a query. A field out of range makes SetParameter fail
/// with the detail given beside it.
///
/// \code
/// KivaraNetworkParam p{};
/// p.DeviceType = kivara::device_type::kCobalt;
/// p.AccessType = kivara::access_type::kDirect;
/// p.HttpURL = "192.0.2.10";
/// p.HttpPort = 80;
/// p.HttpTimeOut = 10;     // seconds per attempt
/// p.ProxyName = "";
/// p.RetryCount = 1;       // one more attempt after a failure ...
/// p.RetryTime = 2;        // ... two seconds later
/// p.UserName = "operator";
/// p.Password = password;  // from the application's own settings
/// p.lHealthCheck = kivara::health_check::kOn;  // report a lost session (605)
/// \endcode
struct KivaraNetworkParam {
  /// The device family (kivara::device_type): 0 Brisk recorder, 1 Cobalt
  /// recorder, 2 camera, 3 encoder, 4 Flint recorder (201 otherwise). Login checks it against the
  /// device (615 when the device is of another family).
  long DeviceType;
  /// How the device is reached (kivara::access_type): 0 with the system's
  /// proxy settings (the
  /// usual proxy environment variables), 1 directly, 2 through the
  /// proxy ProxyName:ProxyPort (202 otherwise).
  long AccessType;
  /// The device's host name or address, nothing else (203 when null, too
  /// long or with another character).
  const char* HttpURL;
  /// The TCP port of the device's web server, 0 to 65535 (204 otherwise).
  long HttpPort;
  /// Seconds that one attempt of a request may take, 1 to 60 (205 otherwise).
  long HttpTimeOut;
  /// The proxy's host name or address, used with AccessType 2; checked
  /// whatever the AccessType (206 when null, too long or with another
  /// character); may be empty.
  const char* ProxyName;
  /// The proxy's port, 0 to 65535 (207 otherwise).
  long ProxyPort;
  /// Extra attempts of a failed request, 0 to 255 (208 otherwise); the
  /// health check uses one extra attempt whatever this is.
  long RetryCount;
  /// Seconds before each extra attempt, 0 to 600 (209 otherwise).
  long RetryTime;
  /// The user name for the device (210 when null, too long or with another
  /// character; ':' is refused, as in Basic authentication it would split
  /// the name); may be empty.
  const char* UserName;
  /// The user's password (211 when null, too long or with another
  /// character); never written to the trace.
  const char* Password;
  /// kivara::health_check: 1 after the login of a recorder, poll its status
  /// every three seconds
  /// and report a lost session to the error listener (error 605 of
  /// "(HealthCheck)"); 0: read the status once at login (212 otherwise).
  long lHealthCheck;
};

/// A continuous movement for CKivara::CamControl: the channel and the pan,
/// tilt, zoom, focus and iris commands (ranges in kivara::cam_control); all
/// zero stops the channel.
///
/// A model that cannot do a movement has that value set to 0 (606, 607) and
/// the rest is carried out; so is focus while pan, tilt or zoom move (608).
struct KivaraCamCtlInfo {
  /// The channel, 1 to the device's channel count (311 otherwise).
  long lChannel;
  /// Pan speed, -256 to 256: positive turns right, negative left, 0 stops
  /// panning (312 otherwise). Models with fewer speeds use steps of 16.
  long lPan;
  /// Tilt speed, -256 to 256: positive turns down, negative up, 0 stops
  /// tilting (313 otherwise).
  long lTilt;
  /// Zoom speed, -4 to 4: negative towards wide, positive towards tele
  /// (314 otherwise).
  long lZoom;
  /// Focus speed, -4 to 4: negative nearer, positive farther (315 otherwise).
  long lFocus;
  /// Iris (kivara::iris): 0 unchanged, 1 open (brighter), 2 close (darker),
  /// 3 back to automatic (316 otherwise).
  long lIris;
};

/// An absolute camera position, in the camera's own units: sent by
/// CKivara::SetCamPosition, read by CKivara::GetCamPosition (ranges in
/// kivara::cam_position).
struct KivaraCamPosInfo {
  /// The channel, 1 for a camera (311 otherwise); the input of GetCamPosition.
  long lChannel;
  /// Pan, 0 to 3599 (312 otherwise); models 104, 108 and 129 to 131 go to at
  /// most 3500.
  long lPan;
  /// Tilt, -300 to 900 (313 otherwise); models 109 to 112 go down to -50.
  long lTilt;
  /// Zoom, 10 to 360 (314 otherwise); models 104 and 108 go to at most 220,
  /// 109 to 112 to at most 300.
  long lZoom;
  /// Focus, 14 to 9999 (315 otherwise).
  long lFocus;
};

/// A camera operation for CKivara::CamOperation: channel, operation and its
/// value.
struct KivaraCamOpeInfo {
  /// The channel, 1 to the device's channel count (311 otherwise).
  long lChannel;
  /// The operation, kivara::cam_operation (312 otherwise); the operation
  /// status (kivara::operation_status) it leaves follows the arrow:
  /// - 0: automatic mode off (-> 0);
  /// - 1: auto track start (-> 1);
  /// - 2: auto pan start (-> 2);
  /// - 3: auto focus, once;
  /// - 4: store the current position as preset lValue (-> 0 from 1, 9, 10
  ///   or 11; refused with 622 during auto pan);
  /// - 5: go to preset lValue (-> 0; a running auto track or auto pan is
  ///   switched off first);
  /// - 6: delete preset lValue;
  /// - 7: automatic back focus;
  /// - 8: the Lumora image mode, lValue 0 off or 1 on;
  /// - 9: preset sequence start (-> 9);
  /// - 10: auto sort start (-> 10);
  /// - 11: patrol lValue start (-> 11).
  long lOperation;
  /// Operations 4, 5 and 6: the preset, 0 (the home position; it cannot be
  /// stored or deleted, 623) to 64 or 256 by model; operation 8: 0 or 1;
  /// operation 11: the patrol, 1 to 4 (650 above the target's count);
  /// ignored otherwise. Out of range: 313.
  long lValue;
};

/// A point of the live picture to centre the camera on
/// (CKivara::CamCentering, CKivara::CamCentering2), given in the
/// application's own picture size (limits in kivara::centering).
struct KivaraCamCenterInfo {
  /// The channel, 1 to the device's channel count (311 otherwise).
  long lChannel;
  /// The point's distance from the left edge, 0 to lWidth (312 otherwise).
  long lX;
  /// The point's distance from the top edge, 0 to lHeight (313 otherwise).
  long lY;
  /// The width of the application's picture, 1 to 65535 (314 otherwise).
  long lWidth;
  /// The height of the application's picture, 1 to 65535 (315 otherwise).
  long lHeight;
};

/// An auxiliary output of a camera or encoder and its new state
/// (CKivara::CamAuxControl).
struct KivaraCamAuxInfo {
  /// The channel, 1 to the device's channel count (311 otherwise).
  long lChannel;
  /// The output, 0 to 2 (312 otherwise): on an encoder 0 means output 3; a
  /// camera has one output and ignores the number.
  long lAuxNo;
  /// kivara::aux_control: 1 opens the output's contact (the device's
  /// "no"), 0 closes it ("nc"); 313 otherwise.
  long lState;
};

/// One summer-time period of a recorder: start and end as "YYYY/MM/DD
/// hh:mm:ss" texts (seconds always 00), both empty when the period is not
/// programmed.
struct KivaraDstPeriod {
  /// The start of the period, or empty.
  char szOnTime[20];
  /// The end of the period, or empty.
  char szOffTime[20];
};

/// A device's time zone and summer time (CKivara::GetDevTimeZone).
struct KivaraTimezoneInfo {
  /// The device's offset from UTC in minutes, east positive (-720 to 780,
  /// kivara::time_zone).
  long lTimeZone;
  /// Summer time (kivara::summer_time): 1 in effect, 0 not; a camera or encoder gives its setting
  /// as it reports it (0 off, 1 on). A recorder set to follow its periods
  /// gives 1 when its clock is within one of them, else 0.
  long lSummerTime;
  /// The ten summer-time periods of a recorder, numbered 1 to 10 on the
  /// device; all empty for cameras and encoders.
  KivaraDstPeriod DstPeriod[10];
};

/// An alarm command for CKivara::AlarmOperation.
struct KivaraAlarmOpeInfo {
  /// The channel, 1 to the device's channel count (311 otherwise); the
  /// alarm terminal that a trigger on switches.
  long lChannel;
  /// kivara::alarm_operation: 0 nothing is sent, 1 reset the alarm, 2
  /// trigger on, 3 trigger off; 2 and 3 only on Cobalt and Flint recorders
  /// (613 elsewhere, 312 for other values).
  long lOperation;
};

/// A recording command for CKivara::RecControl (values in
/// kivara::recording).
struct KivaraRecCtlInfo {
  /// 0 the whole device, else the channel, 1 to the channel count (311
  /// otherwise). Only recorders of model class 7 and 8 record per channel;
  /// the others start or stop the whole device.
  long lChannel;
  /// 1 start recording, 0 stop (312 otherwise).
  long lControl;
};

/// One recorded event found by CKivara::SearchOperation, as the recorder's
/// result line gives it.
struct KivaraSearchResult {
  /// The channel the event was recorded on (the line's third field).
  long lField2 = 1;
  /// The event's start, "YYYY/MM/DD hh:mm:ss".
  char szStartTime[32] = {};
  /// The event's end in the same form; the start again for an event without
  /// a duration.
  char szEndTime[32] = {};
  /// The event's kind as the recorder names it, up to 7 characters (the
  /// line's fourth field), such as "MANUAL", "ALARM" or "VMD".
  char szField3[8] = {};
  /// The line's tenth field: the motion area that matched, for a motion
  /// search; 0 otherwise and for events without a duration.
  long lField9 = 0;
};

/// One recorded event with its duration (CKivara::SearchOperationEx,
/// CKivara::VMDSearchOperationEx).
struct KivaraSearchResultEx {
  /// As KivaraSearchResult::lField2: the channel.
  long lField2 = 1;
  /// As KivaraSearchResult::szStartTime.
  char szStartTime[32] = {};
  /// As KivaraSearchResult::szEndTime.
  char szEndTime[32] = {};
  /// The event's duration in seconds; 0 for an event without one.
  long lDuration = 0;
  /// The line's seventh field: the recorder's number of the event.
  long lField6 = 0;
  /// As KivaraSearchResult::szField3: the event's kind.
  char szField3[8] = {};
  /// As KivaraSearchResult::lField9: the motion area that matched.
  long lField9 = 0;
};

/// The conditions of an event search (CKivara::SearchOperation,
/// CKivara::SearchOperationEx): channels, time span and one flag per event
/// kind, each 0 or 1.
///
/// Every flag must be 0 or 1: the first four flags fail with 314 to 318 by
/// position, every later one with 319. At least one kind that the family
/// knows must be selected (614).
struct KivaraSearchCtlInfo {
  /// The channels: one character per channel from channel 1, '1' selects
  /// it; 1 to 64 characters with at least one '1' within the channel count
  /// (311 otherwise).
  const char* pszCamera;
  /// The start of the span, "YYYY/MM/DD hh:mm:ss" (312 when null or not 19
  /// characters, 653 when not of that form).
  const char* pszStartTime;
  /// The end of the span, same form, later than the start (618) and before
  /// 2035/01/01 (619); 313 when null or not 19 characters.
  const char* pszEndTime;
  /// Manually started recordings.
  long lManual;
  /// Scheduled recordings.
  long lSchedule;
  /// Emergency recordings.
  long lEmergency;
  /// Recordings started by an alarm terminal.
  long lTrm;
  /// Recordings started by a command over the network.
  long lCom;
  /// Recordings started by a camera's alarm (Brisk: with lVmd).
  long lCamAlm;
  /// Cobalt only: recordings backed up from a camera's memory card; not
  /// together with the kinds above (617: recorded as an error, and the
  /// search runs without it).
  long lSdBackup;
  /// Brisk and Flint: video loss.
  long lVideoLoss;
  /// Brisk and Flint: motion detection.
  long lVmd;
  /// Flint: intruder detection.
  long lIntruder;
  /// Flint: loitering detection.
  long lTairyu;
  /// Flint: removed-object detection.
  long lRemove;
  /// Flint: scene change.
  long lSceneChg;
  /// Flint: a camera's alarm terminal.
  long lCamTrm;
  /// Flint: motion in a direction.
  long lVector;
  /// Reserved, 0 or 1; not sent.
  long lReserved1;
  /// Reserved, 0 or 1; not sent.
  long lReserved2;
  /// Reserved, 0 or 1; not sent.
  long lReserved3;
  /// Reserved, 0 or 1; not sent.
  long lReserved4;
  /// Reserved, 0 or 1; not sent.
  long lReserved5;
  /// Reserved, 0 or 1; not sent.
  long lReserved6;
  /// Reserved, 0 or 1; not sent.
  long lReserved7;
  /// Reserved, 0 or 1; not sent.
  long lReserved8;
  /// Reserved, 0 or 1; not sent.
  long lReserved9;
  /// Reserved, 0 or 1; not sent.
  long lReserved10;
  /// Reserved, 0 or 1; not sent.
  long lReserved11;
  /// Reserved, 0 or 1; not sent.
  long lReserved12;
  /// Reserved, 0 or 1; not sent.
  long lReserved13;
  /// Reserved, 0 or 1; not sent.
  long lReserved14;
  /// Reserved, 0 or 1; not sent.
  long lReserved15;
  /// Reserved, 0 or 1; not sent.
  long lReserved16;
  /// Reserved, 0 or 1; not sent.
  long lReserved17;
};

/// The conditions of a motion-detection search
/// (CKivara::VMDSearchOperationEx): one channel, the time span and up to
/// four areas with their sensitivity (limits in kivara::vmd).
///
/// Areas are given on a grid of lHSize by lVSize cells of the
/// application's choice. Each area n needs 0 <= lStartHn <= lEndHn <= lHSize
/// and 0 <= lStartVn <= lEndVn <= lVSize, also when it is off; a failure of
/// area 1 to 4 is 315 to 318.
struct KivaraVMDSearchCtlInfo {
  /// The channel: as KivaraSearchCtlInfo::pszCamera, with exactly one '1'
  /// (311 for none, 646 for more).
  const char* pszCamera;
  /// As KivaraSearchCtlInfo::pszStartTime.
  const char* pszStartTime;
  /// As KivaraSearchCtlInfo::pszEndTime.
  const char* pszEndTime;
  /// How long a detection lasts at least, 0 to 3 (314 otherwise): on Flint
  /// recorders 1 s, 1 min, 1 h, 1 day; on Cobalt recorders of models 12
  /// and 13 1 s, 1 min, 5 min, 10 min; on Brisk recorders sent as given;
  /// not sent to Cobalt models 7 and 8.
  long lMask;
  /// Area 1's sensitivity, 0 (area off) to 3 (most sensitive).
  long lSensitive1;
  /// Area 1's left edge.
  long lStartH1;
  /// Area 1's top edge.
  long lStartV1;
  /// Area 1's right edge.
  long lEndH1;
  /// Area 1's bottom edge.
  long lEndV1;
  /// Area 2's sensitivity, 0 (area off) to 3.
  long lSensitive2;
  /// Area 2's left edge.
  long lStartH2;
  /// Area 2's top edge.
  long lStartV2;
  /// Area 2's right edge.
  long lEndH2;
  /// Area 2's bottom edge.
  long lEndV2;
  /// Area 3's sensitivity, 0 (area off) to 3.
  long lSensitive3;
  /// Area 3's left edge.
  long lStartH3;
  /// Area 3's top edge.
  long lStartV3;
  /// Area 3's right edge.
  long lEndH3;
  /// Area 3's bottom edge.
  long lEndV3;
  /// Area 4's sensitivity, 0 (area off) to 3.
  long lSensitive4;
  /// Area 4's left edge.
  long lStartH4;
  /// Area 4's top edge.
  long lStartV4;
  /// Area 4's right edge.
  long lEndH4;
  /// Area 4's bottom edge.
  long lEndV4;
  /// The width of the application's grid.
  long lHSize;
  /// The height of the application's grid.
  long lVSize;
};

/// One entry of a recorder's log (CKivara::GetLog, kinds in
/// kivara::log_kind).
///
/// A text that fills its member completely has no terminating zero: read it
/// with its size.
struct KivaraLogInfo {
  /// The entry's number on the device (1 to 9999).
  long lValue1;
  /// When the entry was written, the device's local time "YYYY/MM/DD
  /// hh:mm:ss".
  char szValue2[32];
  /// Cobalt and Flint recorders: the offset of that time from UTC in
  /// minutes, as the device recorded it with the entry (-90 for "-01:30");
  /// 0 on Brisk recorders.
  long lTimeDiff;
  /// The entry's small number (up to two digits): the user, channel or
  /// alarm source the entry concerns, 0 when none.
  long lValue3;
  /// Network log only: the protocol ("STMP", "FTP", "DDNS", "NTP", "SNMP",
  /// "DHCP", "HTTP", or "PROTOCOL_ID_n" for another number); empty in the
  /// other logs.
  char szProtocol[16];
  /// The entry's text ("USER LOGIN", "REC START", ...); in the network log
  /// the message ("<HTTP>LOGIN", "<NTP>GET_TIME_OK", ..., or
  /// "NETWORK_LOG_ID_n").
  char szValue4[128];
};

/// What identifies a device (CKivara::GetDeviceInfo).
///
/// Texts that fill their member have no terminating zero.
struct KivaraDeviceInfo {
  /// The MAC address as the device writes it, such as "02:00:5E:10:01:01".
  char MacAddress[20];
  /// The firmware version, such as "3.20".
  char Version[16];
  /// The model class (kivara::model_class): a recorder's model number 0 to
  /// 13, 100 for every
  /// camera, 200 for every encoder, 999 for a model the library does
  /// not know.
  long ModelClass;
  /// The model name as the device gives it.
  char ModelName[16];
};

/// The camera of one channel (CKivara::GetConnectedCamInfo), one record per
/// selected channel. Texts that fill their field have no terminating zero:
/// pass zero-filled records.
struct KivaraConnectedCamInfo {
  /// The channel, from 1.
  long lChannel;
  /// The camera's title (Cobalt recorders of models 2 to 8 only; left as it
  /// was otherwise).
  char CamTitle[64];
  /// The camera's model; on cameras, encoders and the other recorders the
  /// device's own model name.
  char CamModel[16];
  /// kivara::camera_status: 0 no camera on the channel, 1 connected, 2 not
  /// connected (or the device did not answer).
  long lStatus;
};

// ---------------------------------------------------------------------------
// Interfaces implemented by the application. Every operation has an empty
// default body; return values are ignored.

/// Notifications of a session, implemented by the application and set with
/// the CKivara::SetOn...Listener members; override only what you need.
///
/// Each call comes on a library thread (or, for OnError, on the thread that
/// met the error), may call any member of the CKivara, and should return
/// quickly: while it runs, the session's further notifications of the same
/// kind wait (other sessions' do not). Texts
/// passed in are valid only during the call. Return values are ignored.
///
/// \code
/// struct Watcher : IKivaraListener {
///   long OnError(long code, const char* text) override {
///     std::fprintf(stderr, "error %ld: %s\n", code, text);
///     return 0;
///   }
///   long OnAlarmStatus(long source, long message, const char* time, long indication) override {
///     std::printf("%s alarm %ld (source %ld, message %ld)\n", time, indication, source, message);
///     return 0;
///   }
/// };
///
/// Watcher watcher;        // must outlive its registration
/// CKivara device;
/// device.SetOnErrorListener(&watcher);
/// device.SetOnAlarmStatusListener(&watcher);
/// \endcode
class IKivaraListener {
 public:
  virtual ~IKivaraListener() = default;
  /// An error: code is minus the error number (-32202705 and the like), text its
  /// message (see \ref errors).
  /// \par Called on
  /// The application's thread that recorded the error, before the failing
  /// member returns; or a library thread that met it (health check,
  /// status listener, workers), only while the session is logged in and
  /// its notifications are on.
  virtual long OnError(long code, const char* text) {
    (void)code, (void)text;
    return 0;
  }
  /// A camera's connection changed: channel from 1, status
  /// (kivara::camera_status) 0 no camera, 1 connected, 2 not connected. After the listener is set and after each
  /// login every channel whose status is not 0 is reported once.
  /// \par Called on
  /// A thread of the library's shared pool, in turn with the session's
  /// alarm and recording notifications, about once a second while logged
  /// in; the channels watched are all of a Cobalt recorder's, channel 1 of the
  /// other devices.
  virtual long OnDeviceStatus(long channel, long status) {
    (void)channel, (void)status;
    return 0;
  }
  /// A channel's operation status changed (kivara::operation_status): 0 no
  /// automatic mode, 1 auto
  /// track, 2 auto pan, 9 preset sequence, 10 auto sort, 11 patrol (see
  /// KivaraCamOpeInfo::lOperation). Changes made while no listener is set
  /// are not replayed.
  /// \par Called on
  /// A thread of the library's shared pool, one call at a time for the
  /// session, soon after the CamOperation, CamControl or SetCamPosition that
  /// changed it.
  virtual long OnOperationStatus(long channel, long status) {
    (void)channel, (void)status;
    return 0;
  }
  /// A recorder's alarm changed: source (the alarm's origin as the device
  /// numbers it, such as a terminal), message (1 to 4: the kind of alarm as
  /// the device numbers it), time (the device's clock, "YYYY/MM/DD
  /// hh:mm:ss") and indication (kivara::alarm_indication: 0 no alarm, 1
  /// alarm). A camera or encoder
  /// reports once, after the listener is set, source 1, message 4,
  /// indication 2 (alarm state not reported) with the computer's local
  /// time "YYYY/MM/DD  hh:mm:ss" (two blanks).
  /// \par Called on
  /// A thread of the library's shared pool, in turn with the session's other
  /// status notifications, about once a second while logged in.
  virtual long OnAlarmStatus(long source, long message, const char* time, long indication) {
    (void)source, (void)message, (void)time, (void)indication;
    return 0;
  }
  /// Never called by the library; kept so that the interface keeps its
  /// layout.
  virtual long OnPortStatus(long port, long status) {
    (void)port, (void)status;
    return 0;
  }
  /// A recorder channel's recording changed: channel 1 to the channel
  /// count, status 1 recording, 0 not (kivara::recording; as the device
  /// reports it). After the
  /// listener is set and after each login every recording channel is
  /// reported once.
  /// \par Called on
  /// A thread of the library's shared pool, in turn with the session's other
  /// status notifications, about once a second while logged in.
  virtual long OnRecCtrlStatus(long channel, long status) {
    (void)channel, (void)status;
    return 0;
  }
};

/// Completion calls of the asynchronous operations, implemented by the
/// application and passed to an operation started with a non-zero async
/// flag.
///
/// Each accepted asynchronous operation completes exactly once, whether it
/// succeeded or not (a failure has reached the error listener just
/// before), also when StopConnection, Logout or the destruction cancels it.
/// The call comes on the operation's worker thread, without a library lock;
/// it may call any member of the CKivara and may destroy it. One callback
/// per kind and session is kept: operations of one kind running at once
/// all complete through the callback given last.
///
/// \code
/// struct Done : IAppDeviceCB {
///   std::atomic<bool> finished{false};
///   long OnRecControl(long channel) override {
///     finished = true;    // a failure went to OnError just before
///     return channel;     // the return value is ignored
///   }
/// };
///
/// Done done;              // must outlive the operation
/// KivaraRecCtlInfo rec{kivara::recording::kWholeDevice, kivara::recording::kStart};
/// if (device.RecControl(rec, kivara::call_mode::kAsynchronous, &done) == 0) {
///   // ... done.OnRecControl(0) follows on a worker thread
/// }
/// \endcode
class IAppDeviceCB {
 public:
  virtual ~IAppDeviceCB() = default;
  /// A CamOperation on channel has ended.
  virtual long OnCamOperation(long channel) {
    (void)channel;
    return 0;
  }
  /// An AlarmOperation has ended.
  virtual long OnAlarmOperation() { return 0; }
  /// A SearchOperation has ended with count results in its container (0
  /// when it failed).
  virtual long OnSearch(long count) {
    (void)count;
    return 0;
  }
  /// A SearchOperationEx or VMDSearchOperationEx has ended with count
  /// results in its container (0 when it failed).
  virtual long OnSearchEx(long count) {
    (void)count;
    return 0;
  }
  /// A RecControl has ended; channel is the channel as sent (0 when the
  /// whole device was addressed).
  virtual long OnRecControl(long channel) {
    (void)channel;
    return 0;
  }
};

// ---------------------------------------------------------------------------
// Exported classes.

namespace tarn {
class DeviceSession;
template <typename Record>
class ResultList;
}  // namespace tarn

/// The device handle: one session with one device.
///
/// Copies refer to the same session; the session ends when the last copy is
/// destroyed. Every member returns 0 on success and -1 on failure, except
/// where said; a failure records an error number (CKivara::GetLastError)
/// and passes it to the error listener at once (see \ref errors).
///
/// Most members need a logged-in session and fail with 601 otherwise. An
/// operation that the device family or model does not have fails with 604
/// before anything is sent. A device operation runs on the caller's thread
/// and blocks for its requests; with a non-zero async flag an operation
/// returns once its worker has started and completes through an
/// IAppDeviceCB (kivara::call_mode). At most 64 asynchronous operations of
/// one session run at a
/// time; a further one fails with 902 and sends nothing.
///
/// \code
/// CKivara device;
/// KivaraNetworkParam p{};
/// p.DeviceType = kivara::device_type::kCamera;
/// p.AccessType = kivara::access_type::kDirect;
/// p.HttpURL = "192.0.2.20";
/// p.HttpPort = 80;
/// p.HttpTimeOut = 10;
/// p.ProxyName = "";
/// p.UserName = "admin";
/// p.Password = password;
/// if (device.SetParameter(p) != 0 || device.Login() != 0) {
///   long code = 0;
///   char text[512] = {};
///   device.GetLastError(&code, text, sizeof text);
///   std::fprintf(stderr, "%s (%ld)\n", text, code);
///   return;
/// }
/// KivaraCamPosInfo where{1, 0, 0, 0, 0};
/// if (device.GetCamPosition(&where) == 0) std::printf("pan %ld\n", where.lPan);
/// device.Logout();
/// \endcode
class KIVARA_API CKivara {
 public:
  /// A handle with a new session without parameters. The session's periodic
  /// work (status polls, health check) runs on one of the process's event
  /// loops; the first session of the process starts them (see
  /// CKivara::SetEventLoopCount). When they cannot be started, 901 is
  /// recorded and the session works without its periodic work.
  /// \par Thread
  /// Any thread.
  /// \par Blocks
  /// Briefly; the first session of the process while it starts the loops.
  CKivara();
  /// Another handle to the same session.
  /// \par Thread
  /// Any thread. \par Blocks
  /// No.
  CKivara(const CKivara& other);
  /// Makes this handle refer to other's session; the session it left ends
  /// when it was the last handle.
  /// \par Thread
  /// Any thread, not at the same time as another use of this handle.
  /// \par Blocks
  /// As the destructor, when the session it left ends.
  CKivara& operator=(const CKivara& other);
  /// The last handle of a session stops the session's background work and
  /// runs the stop routine (as StopConnection); the last session of the
  /// process ends the event loops.
  /// \par Thread
  /// Any thread, also inside a listener or completion call.
  /// \par Blocks
  /// Until the session's background work has ended, a listener call in progress
  /// included, however long that call blocks. Inside a listener or
  /// callback it does not wait for the calling thread, which frees the
  /// session once its call has returned.
  virtual ~CKivara();

  /// \name Connection and session
  /// Parameters, login and logout, the session identifier (UID) and the
  /// stop. A session is in one of three states: no parameters, parameters
  /// set, logged in; SetParameter moves it to "parameters set", Login or
  /// SetUID to "logged in", Logout and StopConnection back.
  ///
  /// \code
  /// CKivara device;
  /// KivaraNetworkParam p{};
  /// p.DeviceType = kivara::device_type::kCobalt;
  /// p.AccessType = kivara::access_type::kDirect;
  /// p.HttpURL = "192.0.2.10";
  /// p.HttpPort = 80;
  /// p.HttpTimeOut = 10;
  /// p.ProxyName = "";
  /// p.UserName = "operator";
  /// p.Password = password;
  /// if (device.SetParameter(p) != 0) { /* 2xx: a field out of range */ }
  /// if (device.Login() == 0) {
  ///   char uid[kivara::uid::kMaxLength + 1] = {};
  ///   device.GetUID(uid, sizeof uid);  // such as "K11ijaT3fB1IpE3n"
  ///   // ... operations ...
  ///   device.Logout();
  /// }
  /// \endcode
  ///@{

  /// Checks and copies the connection parameters; sends nothing.
  /// \par Thread
  /// Any thread.
  /// \par Blocks
  /// No.
  /// \par Errors
  /// - 601: the session is logged in (log out first).
  /// - 201 to 212: a field out of range, the first in member order (the
  ///   message names it and its valid values; see KivaraNetworkParam).
  long SetParameter(KivaraNetworkParam param);
  /// Identifies the device and logs in: reads its information page and, on
  /// a recorder, runs the login exchange with the encoded credentials and
  /// sets the device's session time-out (90 s). Then starts the health
  /// check (lHealthCheck 1) or reads the status once, and turns the
  /// notifications on.
  /// \par Thread
  /// Any thread, not at the same time as another Login, SetUID or Logout;
  /// StopConnection from another thread cancels it (it then fails with 704).
  /// \par Blocks
  /// For one request on a camera or encoder; four to six on a recorder
  /// (identification, one or two login steps, the session time-out, the
  /// status, and on a Cobalt its channel page); each one exchange.
  /// \par Errors
  /// - 601: no parameters set, or already logged in.
  /// - 203: HttpURL is empty.
  /// - 615: the device is of another family than DeviceType (also when it
  ///   has no such information page).
  /// - 999: the information page lacks the MAC address, the version or the
  ///   model.
  /// - 603: the recorder refused the user name or password; 624 to 637: it
  ///   refused the login for the reason the message gives (too many users,
  ///   rebooting, no disk, ...); 638: another refusal; 602: an answer that
  ///   is no login answer.
  /// - 639: an empty answer to a login step.
  /// - 611 (of "(HealthCheck)"): the health check could not start.
  /// - 902: no request could be prepared (resources).
  /// - \exchange_errors; 705 also for a camera that refuses the credentials.
  long Login();
  /// Logs out: ends the session on a recorder (one logout request, one
  /// attempt), stops the health check, cancels and waits for every
  /// asynchronous operation and background request, turns the
  /// notifications off; the UID becomes "-1". So that no camera is left
  /// moving, it first lets the end of a movement that CamControl accepted
  /// before (a call with every value zero) and a timed centering sequence
  /// running on another thread, with its stop requests, reach the device.
  /// The session is ended on this side whatever the device answers.
  /// \par Thread
  /// Any thread, also inside a listener or completion call; not at the same
  /// time as Login or SetUID.
  /// \par Blocks
  /// Until the background work has ended; for those movements' ends, at
  /// most HttpTimeOut seconds; and for the logout request, at most
  /// HttpTimeOut seconds more. StopConnection cuts both short.
  /// \par Errors
  /// - 601: not logged in (nothing else is done).
  long Logout();
  /// Takes over a session that was logged in elsewhere, by its UID, instead
  /// of Login; a camera or encoder needs none and gets "0". Identifies the
  /// device first, then checks the UID with one status request (or starts
  /// the health check).
  /// \par Thread
  /// As Login.
  /// \par Blocks
  /// For two to four requests, each one exchange.
  /// \par Errors
  /// - 310: uid is null, longer than 16 characters or has a character other
  ///   than a letter, digit, '-', '.' or ':'.
  /// - 601: no parameters set, or already logged in.
  /// - 203: HttpURL is empty.
  /// - 615, 999: as Login; 639: an empty information page.
  /// - 611 (of "(HealthCheck)"): the health check could not start.
  /// - 902: no request could be prepared.
  /// - \exchange_errors (704 also when StopConnection cancelled it).
  long SetUID(const char* uid);
  /// Copies the session's UID ("-1" when none, "0" for cameras and
  /// encoders; kivara::uid) into uid, zero-filled to size bytes; sends
  /// nothing.
  /// \par Thread
  /// Any thread. \par Blocks
  /// No.
  /// \par Errors
  /// - 310: uid is null.
  /// - 320: size leaves no room for the UID and its terminating zero (17
  ///   bytes always suffice).
  long GetUID(char* uid, long size);
  /// Stops everything the session runs in the background: camera requests
  /// in progress, the health check and every asynchronous operation
  /// (cancelled and waited for, callbacks included); turns the
  /// notifications off and returns the session to "parameters set" without
  /// a logout request. A Login, SetUID or Logout in progress on another
  /// thread is cancelled: its request is aborted and it sends no other.
  /// Always returns 0.
  /// \par Thread
  /// Any thread, also inside a listener or completion call.
  /// \par Blocks
  /// Until that work has ended and the calls in progress through the
  /// device-status, operation-status, alarm and recording listeners have
  /// returned (none begins after it until a new login), except for the
  /// listener or completion call it is made from (and, when made from one,
  /// for such calls on other library threads that are stopping the session
  /// or waiting in a setter themselves).
  long StopConnection();
  ///@}

  /// \name Listeners
  /// The five notification kinds of IKivaraListener. Each setter may be
  /// called at any time from any thread; it returns once the calls in
  /// progress through the listener it replaced have ended (called from
  /// inside such a call, it does not wait for that call; on a library
  /// thread, it does not wait for a call on another library thread that is
  /// stopping the session or waiting in a setter itself). On an application
  /// thread the old listener may be freed once the setter has returned. A
  /// null pointer removes the listener. Each returns 0 and records no error.
  ///
  /// \code
  /// struct Status : IKivaraListener {
  ///   long OnDeviceStatus(long channel, long status) override {
  ///     const bool connected = status == kivara::camera_status::kConnected;
  ///     std::printf("channel %ld: %s\n", channel, connected ? "connected" : "not connected");
  ///     return 0;
  ///   }
  /// };
  /// Status status;
  /// device.SetOnDeviceStatusListener(&status);
  /// // ... later, before status goes away:
  /// device.SetOnDeviceStatusListener(nullptr);
  /// \endcode
  ///@{

  /// Every error, as it is recorded (on the thread that met it) or met on a
  /// background thread. Its setter waits for calls on every thread, as
  /// above; StopConnection does not release it (the application's own
  /// errors reach it after a stop too).
  /// \par Thread
  /// Any thread. \par Blocks
  /// Until the replaced listener's calls have returned.
  long SetOnErrorListener(IKivaraListener* listener);
  /// Camera-connection changes of a recorder's channels (OnDeviceStatus),
  /// from the session's status polls, about once a second while logged in; the
  /// next poll reports every channel whose status is not 0 again.
  /// \par Thread
  /// Any thread. \par Blocks
  /// Until the replaced listener's calls have returned.
  long SetOnDeviceStatusListener(IKivaraListener* listener);
  /// Changes of a channel's camera operation (OnOperationStatus), one call
  /// at a time for the session, on the library's shared pool.
  /// \par Thread
  /// Any thread. \par Blocks
  /// Until the replaced listener's calls have returned.
  long SetOnOperationStatusListener(IKivaraListener* listener);
  /// Alarm changes of a recorder (OnAlarmStatus), from the session's status
  /// polls; the next poll reports the current alarm state again.
  /// \par Thread
  /// Any thread. \par Blocks
  /// Until the replaced listener's calls have returned.
  long SetOnAlarmStatusListener(IKivaraListener* listener);
  /// Recording changes of a recorder's channels (OnRecCtrlStatus), from the
  /// session's status polls; the next poll reports every recording channel
  /// again.
  /// \par Thread
  /// Any thread. \par Blocks
  /// Until the replaced listener's calls have returned.
  long SetOnRecCtrlStatusListener(IKivaraListener* listener);
  ///@}

  /// \name Camera control
  /// Moving cameras, presets and automatic modes, centering on a point and
  /// auxiliary outputs; directly on a camera or encoder, or through a
  /// recorder to the camera of one of its channels. An operation that the
  /// device family or model does not have fails with 604 (601 while not
  /// logged in).
  ///
  /// \code
  /// KivaraCamCtlInfo move{1, 64, 0, 0, 0, kivara::iris::kNone};  // channel 1: pan right
  /// device.CamControl(move);                   // repeated every 500 ms ...
  /// std::this_thread::sleep_for(std::chrono::seconds(2));
  /// device.CamControl({1, 0, 0, 0, 0, 0});     // ... until the stop
  ///
  /// KivaraCamOpeInfo preset{1, kivara::cam_operation::kPresetSet, 3};  // store preset 3
  /// device.CamOperation(preset, kivara::call_mode::kSynchronous, nullptr);
  /// long status = 0;
  /// device.GetCamOperationStatus(1, &status);
  /// if (status == kivara::operation_status::kNone) std::puts("no automatic mode");
  /// \endcode
  ///@{

  /// Starts, changes or stops continuous pan, tilt, zoom, focus or iris
  /// movement of a channel. A call with every value zero stops it.
  /// \par Thread
  /// Any thread.
  /// \par Blocks
  /// Only until the call's job has started: the job sends on the session's
  /// event loop, once (Brisk recorders, which keep moving until told to
  /// stop) or every 500 ms until the next call for the channel. That next
  /// call replaces the job: the request it has in flight is cancelled, a
  /// stop it had not yet had answered is sent by the newer job, and the
  /// newer job sends once the replaced request has ended, so that the device gets a
  /// channel's requests in the order of the calls. StopConnection, Logout
  /// and destruction stop every job at once, and a stopped job sends
  /// nothing more; only Logout first lets a call that ends a movement
  /// (every value zero) send its requests. A job's failed request goes to
  /// the error listener and ends the job.
  /// \par Errors
  /// - 601: not logged in.
  /// - 311 to 316: lChannel, lPan, lTilt, lZoom, lFocus or lIris out of
  ///   range (nothing is sent).
  /// - 606: the model cannot pan, tilt or zoom (that value is set to 0 and
  ///   the rest is carried out; the call returns -1).
  /// - 607: the model cannot focus (likewise).
  /// - 608: focus together with pan, tilt or zoom (focus is set to 0;
  ///   likewise).
  /// - 609: the recorder knows no camera on the channel (nothing moves).
  /// - 611: 64 jobs are live (nothing is sent). A replaced job no longer
  ///   counts, and a call that ends a movement is never refused.
  /// - 901: the session's event loop could not be started.
  /// - From the job, to the error listener only (on a thread of the
  ///   library's shared pool): \exchange_errors.
  long CamControl(KivaraCamCtlInfo info);
  /// Moves a camera to an absolute pan, tilt, zoom and focus position, held
  /// to its model's limits (a value beyond a limit is sent as the limit).
  /// Ends an automatic mode (operation status 0).
  /// \par Thread
  /// Any thread.
  /// \par Blocks
  /// For one request: one exchange.
  /// \par Errors
  /// - 601: not logged in.
  /// - 604: not a camera, or a model without absolute positioning.
  /// - 311 to 315: lChannel, lPan, lTilt, lZoom or lFocus out of range.
  /// - \exchange_errors.
  long SetCamPosition(KivaraCamPosInfo info);
  /// Reads a camera's absolute position into info (lChannel is the input).
  /// \par Thread
  /// Any thread.
  /// \par Blocks
  /// For one request: one exchange.
  /// \par Errors
  /// - 601: not logged in.
  /// - 604: not a camera, or a model without absolute positioning.
  /// - 310: info is null; 311: its lChannel is not 1.
  /// - 639: an empty answer; 709: a value is missing from it (info is then
  ///   left alone); 999: the answer could not be read.
  /// - \exchange_errors.
  long GetCamPosition(KivaraCamPosInfo* info);
  /// Runs a camera operation on a channel: automatic modes, presets (go,
  /// set, delete), preset sequence, auto sort, patrol, back focus, image
  /// mode (KivaraCamOpeInfo::lOperation); sets the channel's operation
  /// status on success.
  /// \par Thread
  /// Any thread; with async non-zero it completes on a worker thread with
  /// callback->OnCamOperation(channel).
  /// \par Blocks
  /// For one or two requests, each one exchange (deleting a preset through
  /// a Cobalt recorder first reads its port forwarding); with async
  /// non-zero only until the worker has started.
  /// \par Errors
  /// - 601: not logged in.
  /// - 604: the target cannot do camera operations at all; 609: the
  ///   recorder knows no camera on the channel.
  /// - 311: lChannel out of range; 312: lOperation not 0 to 11; 313:
  ///   lValue out of range for the operation; 330: async without a callback.
  /// - Not supported by the target: 610 (auto track, auto pan, auto
  ///   focus), 645 (presets), 616 (preset delete), 640 (back focus), 641
  ///   (Lumora), 647 (preset sequence), 648 (auto sort), 649 (patrol), 650
  ///   (a patrol number above the target's).
  /// - 622: storing a preset during auto pan; 623: storing or deleting the
  ///   home position (preset 0).
  /// - Deleting a preset through a Cobalt recorder: 620 its port forwarding
  ///   is off; 621 it has no port-forwarding page; 639, 709, 999 an empty,
  ///   incomplete or unreadable answer of that page.
  /// - -1 without a new error: the operation has no request on this target.
  /// - 902: the worker could not be started, or 64 asynchronous operations
  ///   run; 903: no request could be prepared.
  /// - \exchange_errors (on the worker: to the error listener only).
  long CamOperation(KivaraCamOpeInfo info, int async, IAppDeviceCB* callback);
  /// The last operation status of a channel as the library knows it
  /// (kivara::operation_status: 0 no automatic mode, 1 auto track, 2 auto
  /// pan, 9 preset sequence, 10 auto sort, 11 patrol); sends nothing.
  /// \par Thread
  /// Any thread. \par Blocks
  /// No.
  /// \par Errors
  /// - 601: not logged in.
  /// - 310: channel out of range; 320: status is null.
  long GetCamOperationStatus(long channel, long* status);
  /// Centres the camera on a point of a 4:3 picture: the camera turns so
  /// that the point moves to the picture's centre.
  /// \par Thread
  /// Any thread.
  /// \par Blocks
  /// For one request, one exchange; on Brisk and Flint recorders for a
  /// timed sequence of movements (up to 500 ms and 750 ms of movement, one
  /// to four requests), which StopConnection and the destruction end at
  /// once (the movement then is not stopped) and a Logout lets finish.
  /// \par Errors
  /// - 601: not logged in.
  /// - 606: the model cannot centre; 609: the recorder knows no camera on
  ///   the channel.
  /// - 311 to 315: lChannel, lX, lY, lWidth or lHeight out of range.
  /// - \exchange_errors (704 also when a stop ended the sequence).
  long CamCentering(KivaraCamCenterInfo info);
  /// As CamCentering, for a 16:9 picture; on Cobalt recorders and cameras
  /// only.
  /// \par Thread
  /// Any thread.
  /// \par Blocks
  /// For one request: one exchange.
  /// \par Errors
  /// - 604: not a Cobalt recorder or a camera; otherwise as CamCentering.
  long CamCentering2(KivaraCamCenterInfo info);
  /// Switches an auxiliary output of a camera or encoder.
  /// \par Thread
  /// Any thread.
  /// \par Blocks
  /// For one request: one exchange.
  /// \par Errors
  /// - 601: not logged in.
  /// - 604: not a camera or encoder, or a camera model without outputs.
  /// - 311 to 313: lChannel, lAuxNo or lState out of range.
  /// - \exchange_errors.
  long CamAuxControl(KivaraCamAuxInfo info);
  /// Reads the state of a camera's or encoder's auxiliary output from its
  /// information page (kivara::aux_status): 0 closed, 1 open, 2 off, 3 not
  /// reported.
  /// \par Thread
  /// Any thread.
  /// \par Blocks
  /// For one request: one exchange.
  /// \par Errors
  /// - 601: not logged in.
  /// - 604: not a camera or encoder.
  /// - 310: channel out of range; 320: aux_no is not 0; 330: status is null.
  /// - 639: an empty answer; 999: the answer could not be read.
  /// - \exchange_errors.
  long GetCamAuxStatus(long channel, long aux_no, long* status);
  ///@}

  /// \name Alarm and recording
  /// A recorder's alarm and recording, by command and by status query;
  /// their changes also reach the alarm and recording listeners.
  ///
  /// \code
  /// KivaraAlarmOpeInfo reset{1, kivara::alarm_operation::kReset};
  /// device.AlarmOperation(reset, kivara::call_mode::kSynchronous, nullptr);
  /// long alarm = 0;
  /// if (device.GetAlarmStatus(&alarm) == 0 && alarm == kivara::alarm_indication::kAlarm) std::puts("alarm");
  ///
  /// namespace rec = kivara::recording;
  /// device.RecControl({rec::kWholeDevice, rec::kStart}, kivara::call_mode::kSynchronous, nullptr);
  /// long recording = 0;
  /// device.GetRecControlStatus(rec::kWholeDevice, &recording);
  /// \endcode
  ///@{

  /// Resets the alarm or switches an alarm trigger on or off
  /// (KivaraAlarmOpeInfo::lOperation); operation 0 sends nothing.
  /// \par Thread
  /// Any thread; with async non-zero it completes on a worker thread with
  /// callback->OnAlarmOperation().
  /// \par Blocks
  /// For one request, one exchange; with async non-zero only until the
  /// worker has started.
  /// \par Errors
  /// - 601: not logged in.
  /// - 311: lChannel out of range; 312: lOperation not 0 to 3; 330: async
  ///   without a callback.
  /// - 613: a trigger on a device that has none (Brisk recorders, cameras,
  ///   encoders).
  /// - 902: the worker could not be started, or 64 asynchronous operations
  ///   run; 903: no request could be prepared.
  /// - \exchange_errors (on the worker: to the error listener only).
  long AlarmOperation(KivaraAlarmOpeInfo info, int async, IAppDeviceCB* callback);
  /// Reads a recorder's alarm indication (kivara::alarm_indication): 0 no
  /// alarm, 1 alarm (or another
  /// value the device reports); a camera or encoder gives 2 (not reported)
  /// without a request.
  /// \par Thread
  /// Any thread.
  /// \par Blocks
  /// For one request on a recorder: one exchange.
  /// \par Errors
  /// - 601: not logged in.
  /// - 310: status is null.
  /// - 639: an empty answer; 709: no alarm indication in it; 999: the
  ///   answer could not be read.
  /// - \exchange_errors.
  long GetAlarmStatus(long* status);
  /// Starts or stops recording of a channel or of the whole recorder.
  /// \par Thread
  /// Any thread; with async non-zero it completes on a worker thread with
  /// callback->OnRecControl(channel as sent).
  /// \par Blocks
  /// For one request, one exchange; with async non-zero only until the
  /// worker has started.
  /// \par Errors
  /// - 601: not logged in.
  /// - 604: not a recorder, or a Cobalt recorder of model 12 or 13.
  /// - 311: lChannel out of range; 312: lControl not 0 or 1; 330: async
  ///   without a callback.
  /// - 902: the worker could not be started, or 64 asynchronous operations
  ///   run; 903: no request could be prepared.
  /// - \exchange_errors (on the worker: to the error listener only).
  long RecControl(KivaraRecCtlInfo info, int async, IAppDeviceCB* callback);
  /// Reads a recorder's recording status of a channel, or with channel 0
  /// of the whole device: 1 recording, 0 not (as the device reports it).
  /// \par Thread
  /// Any thread.
  /// \par Blocks
  /// For one request: one exchange.
  /// \par Errors
  /// - 601: not logged in.
  /// - 604: not a recorder.
  /// - 310: channel out of range; 320: status is null.
  /// - 639: an empty answer; 709: the channel's recording key is missing
  ///   from it; 999: the answer could not be read.
  /// - \exchange_errors.
  long GetRecControlStatus(long channel, long* status);
  ///@}

  /// \name Searches
  /// A recorder's recorded events, found by kind or by motion in an area
  /// and delivered into a result container. One search at a time per
  /// session (611 while one runs). The container belongs to the search
  /// until it returns or, asynchronously, until the completion call;
  /// results are appended in arrival order, at most 3000 per search.
  ///
  /// \code
  /// KivaraSearchCtlInfo find{};
  /// find.pszCamera = "1111";                  // channels 1 to 4
  /// find.pszStartTime = "2026/01/10 00:00:00";
  /// find.pszEndTime = "2026/01/11 00:00:00";
  /// find.lManual = 1;
  /// find.lSchedule = 1;
  /// CKivaraSearchResultEx found;
  /// if (device.SearchOperationEx(find, kivara::call_mode::kSynchronous, nullptr, &found) == 0) {
  ///   KivaraSearchResultEx r;
  ///   while (found.GetAndDelete(&r) == 0) {
  ///     std::printf("%s  ch %ld  %s  %ld s\n", r.szStartTime, r.lField2, r.szField3, r.lDuration);
  ///   }
  /// }
  /// \endcode
  ///@{

  /// Searches a recorder's recordings by event kind and time span.
  /// \par Thread
  /// Any thread; with async non-zero it completes on a worker thread with
  /// callback->OnSearch(count), count 0 on failure. SearchCancel from
  /// another thread ends it.
  /// \par Blocks
  /// Until the device's search is done and every result page is read: one
  /// start request, then the device's status every 3 s (at most 300 s,
  /// then 709), then one or two requests per page of 16 results; with
  /// async non-zero only until the worker runs. StopConnection, Logout and
  /// destruction end a running search at once and wait for its worker.
  /// \par Errors
  /// - 601: not logged in.
  /// - 604: not a recorder.
  /// - 311 to 319: a member of info (see KivaraSearchCtlInfo); 618, 619,
  ///   653: the time span; 614: no event kind of the family selected; 617
  ///   (recorded, the search runs): SD backup with other kinds.
  /// - 320: async not 0 or 1; 330: async without a callback; 340: result
  ///   is null.
  /// - 611: a search runs already (that one goes on).
  /// - 709: the device's search did not end within 300 s, or a result page
  ///   could not be read; 639: an empty answer.
  /// - 902: the worker could not be started; 903: no request could be
  ///   prepared.
  /// - \exchange_errors (on the worker: to the error listener only).
  long SearchOperation(KivaraSearchCtlInfo info, int async, IAppDeviceCB* callback, class CKivaraSearchResult* result);
  /// As SearchOperation, with the longer result records; completion through
  /// callback->OnSearchEx(count).
  /// \par Thread
  /// As SearchOperation. \par Blocks
  /// As SearchOperation.
  /// \par Errors
  /// As SearchOperation.
  long SearchOperationEx(KivaraSearchCtlInfo info, int async, IAppDeviceCB* callback,
                         class CKivaraSearchResultEx* result);
  /// Searches one channel's recordings for motion in up to four areas;
  /// completion through callback->OnSearchEx(count).
  /// \par Thread
  /// As SearchOperation. \par Blocks
  /// As SearchOperation.
  /// \par Errors
  /// - 604: not a recorder, or a Cobalt recorder without motion search
  ///   (models other than 7, 8, 12 and 13).
  /// - 311: no channel selected; 646: more than one; 312, 313, 618, 619,
  ///   653: the time span; 314: lMask out of range; 315 to 318: area 1 to 4
  ///   out of range.
  /// - Otherwise as SearchOperation.
  long VMDSearchOperationEx(KivaraVMDSearchCtlInfo info, int async, IAppDeviceCB* callback,
                            class CKivaraSearchResultEx* result);
  /// Cancels the search in progress wherever it is: its waits for the
  /// device (status polls, result pages not ready) are woken and its request
  /// in flight aborted. The search ends with the results read so far: a
  /// synchronous search returns 0, an asynchronous one makes its one
  /// completion call with their number; a Brisk recorder is sent its clear
  /// request.
  /// \par Thread
  /// Any thread other than the one running a synchronous search.
  /// \par Blocks
  /// Until the search has ended: at most HttpTimeOut seconds (a clear
  /// request still unanswered then is aborted).
  /// \par Errors
  /// - 604: not a recorder.
  /// - 642: no search runs.
  long SearchCancel();
  ///@}

  /// \name Device information
  /// What the device is, its cameras, logs, clock and settings.
  ///
  /// \code
  /// KivaraDeviceInfo info{};
  /// if (device.GetDeviceInfo(&info) == 0) {
  ///   std::printf("%.16s %.16s\n", info.ModelName, info.Version);
  /// }
  /// KivaraLogInfo entries[20] = {};
  /// if (device.GetLog(kivara::log_kind::kEvent, 20, entries) == 0) {
  ///   for (const KivaraLogInfo& e : entries) {
  ///     if (e.lValue1 == 0) break;             // fewer entries than asked
  ///     std::printf("%.32s %.128s\n", e.szValue2, e.szValue4);
  ///   }
  /// }
  /// char value[256] = {};
  /// if (device.GetDeviceCurrentInfo() == 0 && device.GetInfoString("CUR_TIME", value, sizeof value) == 0) {
  ///   std::printf("device time %s\n", value);
  /// }
  /// \endcode
  ///@{

  /// Reads up to count entries of one of a recorder's logs into entries:
  /// kind (kivara::log_kind) 0 access, 1 network, 2 error, 3 event. Entries
  /// come in the
  /// device's order (newest first); records beyond them are zero.
  /// \par Thread
  /// Any thread.
  /// \par Blocks
  /// For one request: one exchange.
  /// \par Errors
  /// - 601: not logged in.
  /// - 604: not a recorder.
  /// - 310: kind not 0 to 3; 320: count below 1 or above what an array of
  ///   records can hold (2147483647 at most); 330: entries is null.
  /// - 639: an empty answer; 709: the answer has no entry count, or fewer
  ///   values than its entries need (the entries read stay); 999: the
  ///   answer could not be read.
  /// - \exchange_errors.
  long GetLog(long kind, long count, KivaraLogInfo* entries);
  /// Reads the device's information and status pages into the session's
  /// store of keys and values, for GetInfoString; the store is emptied
  /// first, and again by StopConnection and Logout. The pages are stored
  /// together once the last one is read (or a page failed: what was read
  /// before it is stored), so that a lookup on another thread meanwhile
  /// finds the store empty or whole.
  /// \par Thread
  /// Any thread.
  /// \par Blocks
  /// For three requests on a recorder (identification, status, extended
  /// information), two on a camera or encoder; each one exchange.
  /// \par Errors
  /// - 601: not logged in.
  /// - 639: an empty page; 999: a page without its keys or not readable.
  /// - 704: StopConnection or Logout ended it.
  /// - 902: no request could be prepared.
  /// - \exchange_errors (a camera or encoder that refuses its settings page
  ///   with 705 or 707 is no failure: its preset names are then missing).
  long GetDeviceCurrentInfo();
  /// Copies the value of key from the store that GetDeviceCurrentInfo
  /// filled; sends nothing. value is zero-filled first (size bytes). The
  /// key "DebugAllKey" writes every key and value to the trace sink and
  /// gives "DebugOutput".
  /// \par Thread
  /// Any thread. \par Blocks
  /// No.
  /// \par Errors
  /// - 643: the store is empty: GetDeviceCurrentInfo has not run since the
  ///   login or the last stop. Its message names "GetDevCurrentInfo", as
  ///   the devices' own texts always have; it means GetDeviceCurrentInfo.
  /// - 310: key is empty; 320: value is null; 330: size below 1, or the
  ///   value does not fit with its terminating zero.
  /// - 644: the key is not in the store.
  long GetInfoString(const char* key, char* value, long size);
  /// Fills one record per channel selected by mask (a text of '1' and '0',
  /// one character per channel from 1) with the camera's title, model and
  /// connection status, in channel order. Cobalt recorders of models 2 to 8
  /// answer per channel; on Brisk and Flint recorders, cameras, encoders
  /// and Cobalt models 12 and 13 the device itself stands in for its
  /// cameras (its model name, status 1 while it answers, 2 when it does
  /// not); a Cobalt recorder of another model fills nothing.
  /// \par Thread
  /// Any thread.
  /// \par Blocks
  /// For one request, or two on a Cobalt recorder: each one exchange.
  /// \par Errors
  /// - 601: not logged in.
  /// - 310: mask is null, empty, selects no channel or one beyond the
  ///   device's; 320: records is null.
  /// - Cobalt recorders: 639 an empty page; 709 a channel's entry is
  ///   missing (the records before it stay filled); 999 a page not
  ///   readable; \exchange_errors.
  long GetConnectedCamInfo(const char* mask, KivaraConnectedCamInfo* records);
  /// Reads the device's information page again and copies its MAC address,
  /// firmware version, model class and model name into info.
  /// \par Thread
  /// Any thread.
  /// \par Blocks
  /// For one request: one exchange.
  /// \par Errors
  /// - 601: not logged in.
  /// - 310: info is null.
  /// - 615: the device is now of another family than DeviceType; 639: an
  ///   empty page; 999: the page lacks the MAC address, version or model.
  /// - 902: no request could be prepared.
  /// - \exchange_errors.
  long GetDeviceInfo(KivaraDeviceInfo* info);
  /// Reads the device's time zone, summer-time state and, on recorders,
  /// its ten summer-time periods.
  /// \par Thread
  /// Any thread.
  /// \par Blocks
  /// For one request, or two on a recorder that follows its summer-time
  /// periods: each one exchange.
  /// \par Errors
  /// - 601: not logged in.
  /// - 310: info is null.
  /// - 639: an empty answer; 709: a key is missing or malformed (info is
  ///   left alone).
  /// - 902: no request could be prepared.
  /// - \exchange_errors.
  long GetDevTimeZone(KivaraTimezoneInfo* info);
  /// The picture aspect ratio read at login (kivara::aspect_ratio): 0 4:3,
  /// 1 16:9; sends nothing.
  /// \par Thread
  /// Any thread. \par Blocks
  /// No.
  /// \par Errors
  /// - 601: not logged in.
  /// - 311: channel out of range; 320: ratio is null.
  long GetCamAspectRatio(long channel, long* ratio);
  /// Switches a camera's or encoder's automatic multicast streaming
  /// (kivara::multicast): value1
  /// the channel (1 on a camera, 1 to 4 on an encoder), value2 0 off or 1
  /// on, value3 the stream's codec (1 MPEG, 3 H.264), value4 the stream (1 or 2 on
  /// a camera, 1 on an encoder). Works once parameters are set, without a
  /// login.
  /// \par Thread
  /// Any thread.
  /// \par Blocks
  /// For one request: one exchange.
  /// \par Errors
  /// - 601: no parameters set.
  /// - 604: not a camera or encoder.
  /// - 310, 320, 330, 340: value1, value2, value3 or value4 out of range.
  /// - 203: HttpURL is empty.
  /// - \exchange_errors.
  long SetMultiAutoStMode(long value1, long value2, long value3, long value4);
  /// Sets a camera's or encoder's clock from a "YYYY/MM/DD hh:mm:ss" text
  /// (fields beyond their range carry over: month 13 is January of the next
  /// year); value 1 marks it as summer time, 0 not.
  /// \par Thread
  /// Any thread.
  /// \par Blocks
  /// For one request: one exchange.
  /// \par Errors
  /// - 601: not logged in.
  /// - 604: not a camera or encoder.
  /// - 310: time is null or not 19 characters; 653: not of that form; 651:
  ///   2036/01/01 or later; 652: 2005/12/31 23:59:59 or earlier; 320: value
  ///   not 0 or 1.
  /// - \exchange_errors.
  long SetCameraTime(const char* time, long value);
  /// Selects a camera's user by name (sent percent-encoded: every byte but
  /// an ASCII letter or digit as %XX); a null id selects the empty name.
  /// \par Thread
  /// Any thread.
  /// \par Blocks
  /// For one request: one exchange.
  /// \par Errors
  /// - 601: not logged in.
  /// - 604: not a camera.
  /// - 310: id longer than 64 characters.
  /// - \exchange_errors.
  long SetPersonalID(const char* id);
  /// Switches a camera's indicator lamp to one of its modes, 0 to 13
  /// (kivara::led_mode; what each mode shows is the camera model's).
  /// \par Thread
  /// Any thread.
  /// \par Blocks
  /// For one request: one exchange.
  /// \par Errors
  /// - 601: not logged in.
  /// - 604: not a camera.
  /// - 310: mode not 0 to 13.
  /// - \exchange_errors.
  long CameraLEDControl(long mode);
  ///@}

  /// \name Errors
  /// The last error of the caller's side of the session. Errors met on
  /// background threads go only to the error listener.
  ///
  /// \code
  /// if (device.Login() != 0) {
  ///   long code = 0;
  ///   char text[512] = {};
  ///   device.GetLastError(&code, text, sizeof text);
  ///   if (kivara::error_detail(code) == kivara::error::kAuthentication) std::fputs("check the password\n", stderr);
  ///   std::fprintf(stderr, "%s (%ld)\n", text, code);
  /// }
  /// \endcode
  ///@{

  /// Stores minus the last recorded error number in *code (0 when none)
  /// and writes its message into text if it fits, with its terminating
  /// zero, in size bytes (nothing is written otherwise); either pointer may
  /// be null. The message ends with the name of the member that recorded
  /// it. Does not change the record. Always returns 0.
  /// \par Thread
  /// Any thread; the last error is the session's, shared by all threads
  /// and copies. \par Blocks
  /// No.
  long GetLastError(long* code, char* text, long size);
  ///@}

  /// \name Library-wide members
  /// Not tied to a session.
  ///
  /// \code
  /// std::printf("tarnlib %s (compiled against %s)\n", CKivara::LibraryVersion(), TARNLIB_VERSION);
  /// CKivara::SetTraceSink([](const char* text, void*) { std::fputs(text, stderr); }, nullptr);
  /// CKivara::SetEventLoopCount(4);  // before the first session
  /// \endcode
  ///@{

  /// The version of the library the program runs with, "major.minor.patch";
  /// TARNLIB_VERSION (kivara/version.h) is the one it was compiled against.
  /// \par Thread
  /// Any thread. \par Blocks
  /// No.
  static const char* LibraryVersion();

  /// Installs a sink for the library's trace texts: a line for each HTTP
  /// exchange of every session (the request, with the value of each
  /// password parameter shown as "***", and the answer's status or why there
  /// was none) and the start and end of the background work. A null
  /// sink removes it; the library then builds no trace text.
  /// \par Thread
  /// Any thread. The sink is called on whichever thread made the exchange
  /// (the caller's, a worker, or one of the event loops), under the
  /// library's trace lock: it must be quick and must not call the library.
  /// \par Blocks
  /// Until a sink call in progress has returned.
  static void SetTraceSink(void (*sink)(const char* text, void* context), void* context);

  /// Sets how many event loops the process's sessions share for their
  /// periodic work: count from 1 to 256, or 0 for one per processor that
  /// the process may run on (the default). Takes effect when the loops
  /// start: with the first session of the process, or the first one after
  /// every session has ended; sessions that exist keep the loops they have.
  /// \par Thread
  /// Any thread. \par Blocks
  /// No.
  /// \par Errors
  /// Returns -1 for a count outside 0 to 256 (and changes nothing); records
  /// no error, since no session is concerned.
  static long SetEventLoopCount(long count);
  ///@}

 private:
  std::shared_ptr<tarn::DeviceSession> session_;
};

/// Search results (KivaraSearchResult) in arrival order, filled by
/// CKivara::SearchOperation. Copies hold their own records.
///
/// Not thread-safe: use a container from one thread at a time, and not
/// while a search fills it (until the search returns or its completion call
/// comes). No member sends anything or blocks.
///
/// \code
/// CKivaraSearchResult found;
/// // ... device.SearchOperation(conditions, 0, nullptr, &found) ...
/// for (long i = 1; i <= found.GetListCount(); ++i) {
///   KivaraSearchResult r;
///   found.GetResult(i, &r);  // 1 is the oldest
///   std::printf("%s %s\n", r.szStartTime, r.szField3);
/// }
/// found.Clear();
/// \endcode
class KIVARA_API CKivaraSearchResult {
 public:
  /// An empty container.
  CKivaraSearchResult();
  /// A container with copies of other's records.
  CKivaraSearchResult(const CKivaraSearchResult& other);
  /// Replaces the records by copies of other's (unchanged when memory runs
  /// out).
  CKivaraSearchResult& operator=(const CKivaraSearchResult& other);
  virtual ~CKivaraSearchResult();

  /// Appends a record; returns 0, or -1 when no memory can be had.
  long AddResult(KivaraSearchResult result);
  /// Removes every record; returns 0.
  long Clear();
  /// The number of records.
  long GetListCount();
  /// Copies the record at position index (from 1, the oldest) into result.
  /// Returns 0; -1 when the container is empty, -2 when result is null, -3
  /// when index is outside 1 to GetListCount() (checked in that order).
  long GetResult(long index, KivaraSearchResult* result);
  /// Moves the oldest record into result. Returns 0; -1 when the container
  /// is empty, -2 when result is null.
  long GetAndDelete(KivaraSearchResult* result);

 private:
  tarn::ResultList<KivaraSearchResult>* list_;
};

/// As CKivaraSearchResult, for the longer records (KivaraSearchResultEx) of
/// CKivara::SearchOperationEx and CKivara::VMDSearchOperationEx.
///
/// Not thread-safe, as CKivaraSearchResult.
///
/// \code
/// CKivaraSearchResultEx found;
/// // ... device.VMDSearchOperationEx(area, 0, nullptr, &found) ...
/// KivaraSearchResultEx r;
/// while (found.GetAndDelete(&r) == 0) std::printf("%s %ld s\n", r.szStartTime, r.lDuration);
/// \endcode
class KIVARA_API CKivaraSearchResultEx {
 public:
  /// An empty container.
  CKivaraSearchResultEx();
  /// A container with copies of other's records.
  CKivaraSearchResultEx(const CKivaraSearchResultEx& other);
  /// Replaces the records by copies of other's (unchanged when memory runs
  /// out).
  CKivaraSearchResultEx& operator=(const CKivaraSearchResultEx& other);
  virtual ~CKivaraSearchResultEx();

  /// Appends a record; returns 0, or -1 when no memory can be had.
  long AddResult(KivaraSearchResultEx result);
  /// Removes every record; returns 0.
  long Clear();
  /// The number of records.
  long GetListCount();
  /// Copies the record at position index (from 1, the oldest) into result.
  /// Returns 0; -1 when the container is empty, -2 when result is null, -3
  /// when index is outside 1 to GetListCount() (checked in that order).
  long GetResult(long index, KivaraSearchResultEx* result);
  /// Moves the oldest record into result. Returns 0; -1 when the container
  /// is empty, -2 when result is null.
  long GetAndDelete(KivaraSearchResultEx* result);

 private:
  tarn::ResultList<KivaraSearchResultEx>* list_;
};

#endif  // KIVARA_KIVARA_H_
