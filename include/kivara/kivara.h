/// \file kivara.h
/// The public interface of tarnlib.
///
/// An application creates one CKivara per device, gives it the connection
/// parameters (SetParameter), logs in (Login) and then drives the device
/// through the members of CKivara. Every member returns a long result: 0 on
/// success, -1 on failure, with the failure's error number and message
/// available through GetLastError and already passed to the error listener.
///
/// Thread safety: the members of one CKivara may be called from several
/// threads. StopConnection may be called at any time, also while Login,
/// SetUID or Logout runs on another thread: it cancels them (a stopped Login
/// fails and never leaves the session logged in). Login, Logout and SetUID
/// should not overlap one another.
///
/// Listeners and callbacks are called from the library's background threads
/// (status listener, health check, operation-status delivery, asynchronous
/// workers, continuous-control jobs, search workers) and, for the error
/// listener, from the thread that met the error. Inside such a call an
/// application may call any member of the CKivara, Logout, StopConnection
/// and the listener setters included, and may destroy the CKivara, even its
/// last copy: a stop never waits for the thread it is called on, and a
/// session destroyed from one of its own threads is freed once that thread
/// has nothing left to do in it. A stop or a setter made inside such a call
/// does not wait for a listener or completion call on another library
/// thread that is itself stopping or destroying the session, or waiting in
/// a setter; that call ends on its own. A stop or a setter made on an
/// application thread waits for every call it concerns. Blocking members
/// (Login, device operations) block that library thread meanwhile, which
/// delays its further notifications. A listener call that blocks holds up,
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

/// Connection parameters. Texts are zero-terminated; they are copied by
/// SetParameter.
struct KivaraNetworkParam {
  long DeviceType;      ///< 0 Brisk, 1 Cobalt, 2 camera, 3 encoder, 4 Flint
  long AccessType;      ///< 0 system proxy settings, 1 direct, 2 through ProxyName
  const char* HttpURL;  ///< host name or address of the device
  long HttpPort;
  long HttpTimeOut;  ///< seconds, 1 to 60
  const char* ProxyName;
  long ProxyPort;
  long RetryCount;  ///< extra attempts of a failed exchange, 0 to 255
  long RetryTime;   ///< seconds before each extra attempt, 0 to 600
  const char* UserName;
  const char* Password;
  long lHealthCheck;  ///< 1 watch the session's status after login
};

/// A continuous movement for CamControl: channel and the pan, tilt, zoom, focus and iris commands.
struct KivaraCamCtlInfo {
  long lChannel;
  long lPan;
  long lTilt;
  long lZoom;
  long lFocus;
  long lIris;
};

/// An absolute camera position (SetCamPosition, GetCamPosition), in the camera's own units.
struct KivaraCamPosInfo {
  long lChannel;
  long lPan;
  long lTilt;
  long lZoom;
  long lFocus;
};

/// A camera operation for CamOperation: channel, operation and its value.
struct KivaraCamOpeInfo {
  long lChannel;
  long lOperation;
  long lValue;
};

/// A rectangle of the picture to centre on (CamCentering, CamCentering2).
struct KivaraCamCenterInfo {
  long lChannel;
  long lX;
  long lY;
  long lWidth;
  long lHeight;
};

/// An auxiliary output and its new state for CamAuxControl.
struct KivaraCamAuxInfo {
  long lChannel;
  long lAuxNo;
  long lState;
};

/// One summer-time period: start and end as date-time texts.
struct KivaraDstPeriod {
  char szOnTime[20];
  char szOffTime[20];
};

/// A device's time zone and summer-time periods (GetDevTimeZone).
struct KivaraTimezoneInfo {
  long lTimeZone;    ///< minutes east of UTC
  long lSummerTime;  ///< summer-time mode
  KivaraDstPeriod DstPeriod[10];
};

/// An alarm operation for AlarmOperation.
struct KivaraAlarmOpeInfo {
  long lChannel;
  long lOperation;  ///< 0 none, 1 alarm reset, 2 trigger on, 3 trigger off
};

/// A recording command for RecControl.
struct KivaraRecCtlInfo {
  long lChannel;  ///< 0 the whole device
  long lControl;  ///< 1 start, 0 stop
};

/// One search result (SearchOperation).
struct KivaraSearchResult {
  long lField2 = 1;
  char szStartTime[32] = {};
  char szEndTime[32] = {};
  char szField3[8] = {};
  long lField9 = 0;
};

/// One search result with its duration (SearchOperationEx, VMDSearchOperationEx).
struct KivaraSearchResultEx {
  long lField2 = 1;
  char szStartTime[32] = {};
  char szEndTime[32] = {};
  long lDuration = 0;
  long lField6 = 0;
  char szField3[8] = {};
  long lField9 = 0;
};

/// The conditions of an event search: camera selection, time span and one flag per event kind.
struct KivaraSearchCtlInfo {
  const char* pszCamera;
  const char* pszStartTime;
  const char* pszEndTime;
  long lManual;
  long lSchedule;
  long lEmergency;
  long lTrm;
  long lCom;
  long lCamAlm;
  long lSdBackup;
  long lVideoLoss;
  long lVmd;
  long lIntruder;
  long lTairyu;
  long lRemove;
  long lSceneChg;
  long lCamTrm;
  long lVector;
  long lReserved1;
  long lReserved2;
  long lReserved3;
  long lReserved4;
  long lReserved5;
  long lReserved6;
  long lReserved7;
  long lReserved8;
  long lReserved9;
  long lReserved10;
  long lReserved11;
  long lReserved12;
  long lReserved13;
  long lReserved14;
  long lReserved15;
  long lReserved16;
  long lReserved17;
};

/// The conditions of a motion-detection search: camera, time span and up to four areas with their sensitivity.
struct KivaraVMDSearchCtlInfo {
  const char* pszCamera;
  const char* pszStartTime;
  const char* pszEndTime;
  long lMask;
  long lSensitive1;
  long lStartH1;
  long lStartV1;
  long lEndH1;
  long lEndV1;
  long lSensitive2;
  long lStartH2;
  long lStartV2;
  long lEndH2;
  long lEndV2;
  long lSensitive3;
  long lStartH3;
  long lStartV3;
  long lEndH3;
  long lEndV3;
  long lSensitive4;
  long lStartH4;
  long lStartV4;
  long lEndH4;
  long lEndV4;
  long lHSize;
  long lVSize;
};

// One log entry from GetLog. A text that fills its member completely (32,
// 16 or 128 characters) has no terminating zero: read it with its size.
/// One entry of a device log (GetLog).
struct KivaraLogInfo {
  long lValue1;
  char szValue2[32];
  long lTimeDiff;
  long lValue3;
  char szProtocol[16];
  char szValue4[128];
};

/// What identifies a device (GetDeviceInfo): MAC address, firmware version, model class and name.
struct KivaraDeviceInfo {
  char MacAddress[20];
  char Version[16];
  long ModelClass;
  char ModelName[16];
};

/// The camera of one channel (GetConnectedCamInfo), one record per selected
/// channel. Texts that fill their field have no terminating zero: pass
/// zero-filled records.
struct KivaraConnectedCamInfo {
  long lChannel;
  char CamTitle[64];
  char CamModel[16];
  long lStatus;  ///< 0 no camera, 1 connected, 2 not connected
};

// ---------------------------------------------------------------------------
// Interfaces implemented by the application. Every operation has an empty
// default body; return values are ignored.

/// Notifications of a session, implemented by the application and set with
/// the SetOn...Listener members. Each call comes on a library thread.
class IKivaraListener {
 public:
  virtual ~IKivaraListener() = default;
  /// An error: code is minus the error number; text is valid only during
  /// the call.
  virtual long OnError(long code, const char* text) {
    (void)code, (void)text;
    return 0;
  }
  /// A recorder channel's camera changed: status 0 no camera, 1 connected,
  /// 2 not connected.
  virtual long OnDeviceStatus(long channel, long status) {
    (void)channel, (void)status;
    return 0;
  }
  /// A channel's camera operation changed (0 none, else the operation).
  virtual long OnOperationStatus(long channel, long status) {
    (void)channel, (void)status;
    return 0;
  }
  /// A recorder's alarm changed: its source, message, the device time text
  /// (valid only during the call) and the indication (0 none, 1 alarm).
  virtual long OnAlarmStatus(long source, long message, const char* time, long indication) {
    (void)source, (void)message, (void)time, (void)indication;
    return 0;
  }
  /// Never called by the library.
  virtual long OnPortStatus(long port, long status) {
    (void)port, (void)status;
    return 0;
  }
  /// A recorder channel's recording changed: 1 recording, 0 not.
  virtual long OnRecCtrlStatus(long channel, long status) {
    (void)channel, (void)status;
    return 0;
  }
};

/// Completion calls of the asynchronous operations, implemented by the
/// application; each comes on the operation's worker thread, without a
/// library lock.
class IAppDeviceCB {
 public:
  virtual ~IAppDeviceCB() = default;
  /// CamOperation on channel has ended.
  virtual long OnCamOperation(long channel) {
    (void)channel;
    return 0;
  }
  /// AlarmOperation has ended.
  virtual long OnAlarmOperation() { return 0; }
  /// SearchOperation has ended with count results.
  virtual long OnSearch(long count) {
    (void)count;
    return 0;
  }
  /// SearchOperationEx or VMDSearchOperationEx has ended with count results.
  virtual long OnSearchEx(long count) {
    (void)count;
    return 0;
  }
  /// RecControl on channel has ended.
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
/// Copies refer to the same device session; the session ends when the last
/// copy is destroyed.
///
/// \par Results and errors
/// Every member returns 0 on success and -1 on failure, except where said.
/// A failure records an eight-digit error number (GetLastError gives minus
/// it, and its English message) and passes it to the error listener at once.
/// The last three digits are the detail that the lists below name:
/// - 2xx: a field of KivaraNetworkParam out of range (SetParameter);
/// - 3AM: argument A (from 1), or member M of the record in argument A, is
///   null or out of range (310: the first argument; 312: its second member);
/// - 601: the session is not in the state the member needs (most need a
///   login); 604: the device family or model does not have this operation;
///   other 6xx: the device refused or answered wrongly (the message says);
/// - the exchange: 7xx transport failures (705 authentication, 706 no such
///   page, 707 access denied, 708 device error, 709 an answer without the
///   expected key, 710 no answer in time), 639 an empty answer, 999 an
///   answer that could not be read;
/// - 901 memory, 902 a thread that could not be started, 903 an object that
///   could not be created.
///
/// \par Threads and blocking
/// The members of one CKivara may be called from several threads; Login,
/// Logout and SetUID should not overlap one another, and StopConnection
/// cancels any of them. A device operation runs on the caller's thread and
/// blocks for its requests: each waits up to HttpTimeOut seconds and is
/// tried RetryCount more times, RetryTime seconds apart. With a non-zero
/// async flag an operation returns once its worker thread has started and
/// reports completion through the IAppDeviceCB; at most 64 asynchronous
/// operations of one session are in flight at a time, a further one fails
/// with 902 and sends nothing, and the callback of every accepted one is
/// called exactly once, also when StopConnection or the destruction cancels
/// it. Listeners and callbacks are called on the library's threads and may
/// call any member, stop, log out or destroy the CKivara (see the file's
/// thread-safety note).
class KIVARA_API CKivara {
 public:
  /// A handle with a new session without parameters. Starts the session's
  /// status-listener and operation-status threads, which live as long as
  /// the session.
  CKivara();
  /// Another handle to the same session.
  CKivara(const CKivara& other);
  /// Makes this handle refer to other's session; the session it left ends
  /// when it was the last handle.
  CKivara& operator=(const CKivara& other);
  /// The last handle of a session stops the session's threads and runs the
  /// stop routine (as StopConnection); it blocks until they have ended, a
  /// listener call in progress included, however long that call blocks.
  /// From a listener or callback it does not wait for the calling thread,
  /// which frees the session once its call has returned.
  virtual ~CKivara();

  /// Checks and copies the connection parameters; sends nothing.
  /// \par Errors
  /// 201-212 for the first field out of range (the message names it and its
  /// valid values); 601 while logged in.
  long SetParameter(KivaraNetworkParam param);
  /// Identifies the device and logs in: reads its information page and, on
  /// a recorder, runs the login exchange with the encoded credentials and
  /// sets the session time-out. Then starts the health check (lHealthCheck
  /// 1) and turns the notifications on.
  /// \par Blocks
  /// For four to six requests.
  /// \par Errors
  /// 601 without parameters; 611 while logged in or when the health check
  /// cannot start; 615 when the device is of another family than
  /// DeviceType; 602 and 624-638 when the device refuses the login (the
  /// message says why); the exchange's errors (705: wrong user name or
  /// password); 902.
  long Login();
  /// Logs out: ends the session on a recorder, stops the health check,
  /// cancels and waits for every asynchronous operation and background
  /// request, turns the notifications off; the UID becomes "-1". So that no
  /// camera is left moving, it first lets the end of a movement that
  /// CamControl accepted before (a call with every value zero) and a timed
  /// centering sequence running on another thread, with its stop requests,
  /// reach the device.
  /// \par Blocks
  /// Until the background work has ended; for those movements' ends, at
  /// most HttpTimeOut seconds; and for the logout request: one attempt, at
  /// most HttpTimeOut seconds (no retries). StopConnection cuts both short.
  /// \par Errors
  /// 601 when not logged in; the exchange's errors (the session has ended
  /// on this side all the same).
  long Logout();
  /// Takes over a session that was logged in elsewhere, by its UID, instead
  /// of Login; a camera or encoder needs none and gets "0".
  /// \par Blocks
  /// For the identification and one status request.
  /// \par Errors
  /// 310 when uid is null or not a UID text; as Login otherwise.
  long SetUID(const char* uid);
  /// Copies the session's UID ("-1" when none, "0" for cameras and
  /// encoders) into uid, zero-filled to size bytes; sends nothing.
  /// \par Errors
  /// 310 when uid is null; 320 when size leaves no room for the UID and its
  /// terminating zero.
  long GetUID(char* uid, long size);
  /// Stops everything the session runs in the background: camera requests
  /// in progress, the health check and every asynchronous operation
  /// (cancelled and waited for, callbacks included); turns the
  /// notifications off and returns the session to "parameters set" without
  /// a logout request. A Login, SetUID or Logout in progress on another
  /// thread is cancelled: its request is aborted and it sends no other.
  /// Always returns 0.
  /// \par Blocks
  /// Until that work has ended and the calls in progress through the
  /// device-status, operation-status, alarm and recording listeners have
  /// returned (none begins after it until a new login), except for the
  /// listener or completion call it is made from (and, when made from one,
  /// for such calls on other library threads that are stopping the session
  /// or waiting in a setter themselves).
  long StopConnection();

  /// \name Listeners
  /// May be set or removed at any time from any thread; a setter returns
  /// once the calls in progress through the listener it replaced have ended
  /// (called from inside such a call, it does not wait for that call; on a
  /// library thread, it does not wait for a call on another library thread
  /// that is stopping the session or waiting in a setter itself). On an
  /// application thread the old listener may be freed once the setter has
  /// returned. A null pointer removes the listener. Each returns 0.
  ///@{

  /// Every error, as it is recorded (on the thread that met it) or met on a
  /// background thread. Its setter waits for calls on every thread, as
  /// above; StopConnection does not release it (the application's own
  /// errors reach it after a stop too).
  long SetOnErrorListener(IKivaraListener* listener);
  /// Camera-connection changes of a recorder's channels (OnDeviceStatus), on
  /// the status-listener thread, about once a second while logged in.
  long SetOnDeviceStatusListener(IKivaraListener* listener);
  /// Changes of a channel's camera operation (OnOperationStatus), on the
  /// operation-status thread.
  long SetOnOperationStatusListener(IKivaraListener* listener);
  /// Alarm changes of a recorder (OnAlarmStatus), on the status-listener
  /// thread.
  long SetOnAlarmStatusListener(IKivaraListener* listener);
  /// Recording changes of a recorder's channels (OnRecCtrlStatus), on the
  /// status-listener thread.
  long SetOnRecCtrlStatusListener(IKivaraListener* listener);
  ///@}

  /// \name Camera control
  /// An operation that the device family or model does not have fails with
  /// 604 (601 while not logged in).
  ///@{

  /// Starts, changes or stops continuous pan, tilt, zoom, focus or iris
  /// movement of a channel.
  /// \par Blocks
  /// Only until the call's job has started: the job sends on a thread of its
  /// own, once or every 500 ms until the next call for the channel.
  /// StopConnection, Logout and destruction stop every job at once, and a
  /// stopped job sends nothing more; only Logout first lets a call that ends
  /// a movement (every value zero) send its requests.
  /// \par Errors
  /// 601; 311-316 for the member out of range; 604; 606-609 when the device
  /// or channel cannot do the movement; 901, 902.
  long CamControl(KivaraCamCtlInfo info);
  /// Moves a camera to an absolute pan, tilt, zoom and focus position, held
  /// to its model's limits.
  /// \par Blocks
  /// For one request.
  /// \par Errors
  /// 601; 604 (not a camera, or a model without absolute positioning);
  /// 311-315 for the member out of range; the exchange's errors.
  long SetCamPosition(KivaraCamPosInfo info);
  /// Reads a camera's absolute position into info (lChannel is the input).
  /// \par Blocks
  /// For one request.
  /// \par Errors
  /// 601; 604; 310 when info is null; 311 for the channel; the exchange's
  /// errors (709 when a value is missing; info is then left alone).
  long GetCamPosition(KivaraCamPosInfo* info);
  /// Runs a camera operation on a channel: automatic modes, presets (go,
  /// set, delete), preset sequence, back focus, image modes.
  /// \par Blocks
  /// For its requests; with async non-zero only until the worker has
  /// started, which calls callback->OnCamOperation(channel) when done.
  /// \par Errors
  /// 601; 311-313 and 330 for the arguments; 604, 609, 610, 616, 622, 623,
  /// 640, 641, 645 and 647-650 when the device or channel cannot do it; 620,
  /// 621 without port forwarding on a recorder; the exchange's errors; 902,
  /// 903.
  long CamOperation(KivaraCamOpeInfo info, int async, IAppDeviceCB* callback);
  /// The last operation status of a channel as the library knows it; sends
  /// nothing.
  /// \par Errors
  /// 601; 310 for the channel; 320 when status is null.
  long GetCamOperationStatus(long channel, long* status);
  /// Centres the camera on a rectangle of the picture.
  /// \par Blocks
  /// For its requests; on Brisk and Flint recorders also for the timed
  /// movements between them (up to 750 ms), which StopConnection and the
  /// destruction end at once (the movement then is not stopped) and a
  /// Logout lets finish.
  /// \par Errors
  /// 601; 604; 311-315 for the member out of range; 606, 609; the exchange's
  /// errors.
  long CamCentering(KivaraCamCenterInfo info);
  /// As CamCentering, in the second coordinate form.
  long CamCentering2(KivaraCamCenterInfo info);
  /// Switches an auxiliary output of a camera or encoder.
  /// \par Blocks
  /// For one request.
  /// \par Errors
  /// 601; 604; 311-313 for the member out of range; the exchange's errors.
  long CamAuxControl(KivaraCamAuxInfo info);
  /// Reads the state of an auxiliary output (1 on, 0 off).
  /// \par Blocks
  /// For one request.
  /// \par Errors
  /// 601; 604; 310 channel, 320 aux_no, 330 status null; the exchange's
  /// errors.
  long GetCamAuxStatus(long channel, long aux_no, long* status);
  ///@}

  /// \name Alarm and recording
  ///@{

  /// Resets a recorder's alarm or switches an alarm trigger on or off.
  /// \par Blocks
  /// For one request; with async non-zero only until the worker has
  /// started, which calls callback->OnAlarmOperation() when done.
  /// \par Errors
  /// 601; 604; 311, 312 for the members; 330 when async is set without a
  /// callback; 613 when the device has no triggers; the exchange's errors;
  /// 902, 903.
  long AlarmOperation(KivaraAlarmOpeInfo info, int async, IAppDeviceCB* callback);
  /// The recorder's alarm indication as the last status poll read it (0 no
  /// alarm, 1 alarm, 2 not reported).
  /// \par Errors
  /// 601; 604; 310 when status is null.
  long GetAlarmStatus(long* status);
  /// Starts or stops recording of a channel or of the whole recorder.
  /// \par Blocks
  /// For one request; with async non-zero only until the worker has
  /// started, which calls callback->OnRecControl(channel) when done.
  /// \par Errors
  /// 601; 604; 311, 312 for the members; 330 when async is set without a
  /// callback; the exchange's errors; 902, 903.
  long RecControl(KivaraRecCtlInfo info, int async, IAppDeviceCB* callback);
  /// The recording status of a channel as the last status poll read it (1
  /// recording, 0 not).
  /// \par Errors
  /// 601; 604; 310 for the channel; 320 when status is null.
  long GetRecControlStatus(long channel, long* status);
  ///@}

  /// \name Searches
  /// One search at a time per session (611 while one runs). The container
  /// belongs to the search until it returns or, asynchronously, until the
  /// completion call; results are appended in arrival order.
  ///@{

  /// Searches a recorder's recordings by event kind and time span.
  /// \par Blocks
  /// Until the device's search is done and every result page is read (its
  /// status polled in 3 s steps, at most 300 s, then 709); with async
  /// non-zero only until the worker runs, which calls
  /// callback->OnSearch(count) when done (count 0 on failure), without a
  /// library lock; the callback may call Logout or StopConnection or destroy
  /// the CKivara. StopConnection, Logout and destruction end a running
  /// search at once and wait for its worker.
  /// \par Errors
  /// 601; 604 (not a recorder); 311-313, 319, 320, 330, 340 for the
  /// arguments; 611 while a search runs (that one goes on); 614, 617 and the
  /// date checks' 618, 619, 651-653 for the conditions; the exchange's
  /// errors (709 also when the device's search does not end); 902, 903.
  long SearchOperation(KivaraSearchCtlInfo info, int async, IAppDeviceCB* callback, class CKivaraSearchResult* result);
  /// As SearchOperation, with the longer result records; completion through
  /// callback->OnSearchEx(count).
  long SearchOperationEx(KivaraSearchCtlInfo info, int async, IAppDeviceCB* callback,
                         class CKivaraSearchResultEx* result);
  /// Searches one channel's recordings for motion in up to four areas.
  /// \par Errors
  /// As SearchOperationEx; 311-315 for the areas; 646 when more than one
  /// channel is selected; 604 also on recorder models without a motion
  /// template.
  long VMDSearchOperationEx(KivaraVMDSearchCtlInfo info, int async, IAppDeviceCB* callback,
                            class CKivaraSearchResultEx* result);
  /// Cancels the search in progress: wakes a search that waits for the
  /// device and returns once it has ended (at most HttpTimeOut seconds after
  /// the wake); a search that is reading its result pages is not
  /// interrupted. The completion call of an asynchronous search still
  /// follows.
  /// \par Errors
  /// 642 when no search runs.
  long SearchCancel();
  ///@}

  /// \name Device information
  ///@{

  /// Reads up to count entries of one of a recorder's logs into entries.
  /// \par Blocks
  /// For one request.
  /// \par Errors
  /// 601; 604; 310-330 for the arguments; the exchange's errors.
  long GetLog(long kind, long count, KivaraLogInfo* entries);
  /// Reads the device's current-information pages into the session's store,
  /// for GetInfoString.
  /// \par Blocks
  /// For its requests.
  /// \par Errors
  /// 601; the exchange's errors.
  long GetDeviceCurrentInfo();
  /// Copies the value of key from the store that GetDeviceCurrentInfo
  /// filled; sends nothing.
  /// \par Errors
  /// 601; 310-330 for the arguments; 643 before GetDeviceCurrentInfo; 644
  /// when the key is not in the store.
  long GetInfoString(const char* key, char* value, long size);
  /// Fills one record per channel selected by mask (a text of '1' and '0',
  /// one character per channel from 1) with the camera's title, model and
  /// connection status.
  /// \par Blocks
  /// For one or two requests.
  /// \par Errors
  /// 601; 604; 310 when the mask is null or selects a channel beyond the
  /// device's; 320 when records is null; the exchange's errors.
  long GetConnectedCamInfo(const char* mask, KivaraConnectedCamInfo* records);
  /// Copies the MAC address, firmware version, model class and model name
  /// read at login.
  /// \par Errors
  /// 601; 310 when info is null.
  long GetDeviceInfo(KivaraDeviceInfo* info);
  /// Reads the device's time zone and summer-time periods.
  /// \par Blocks
  /// For its requests.
  /// \par Errors
  /// 601; 604; 310 when info is null; the exchange's errors.
  long GetDevTimeZone(KivaraTimezoneInfo* info);
  /// The picture aspect ratio of a channel (0 4:3, 1 16:9).
  /// \par Errors
  /// 601; 311 for the channel; 320 when ratio is null.
  long GetCamAspectRatio(long channel, long* ratio);
  /// Sets a camera's multicast streaming mode.
  /// \par Blocks
  /// For one request.
  /// \par Errors
  /// 601; 604; 310-340 for the argument out of range; the exchange's errors.
  long SetMultiAutoStMode(long value1, long value2, long value3, long value4);
  /// Sets a camera's clock from a "YYYY/MM/DD hh:mm:ss" text.
  /// \par Blocks
  /// For one request.
  /// \par Errors
  /// 601; 604; 310 time null, 320 value; 651-653 for the date-time text; the
  /// exchange's errors.
  long SetCameraTime(const char* time, long value);
  /// Selects a camera's user by name (sent percent-encoded).
  /// \par Errors
  /// 601; 604; 310 when id is null or too long; the exchange's errors.
  long SetPersonalID(const char* id);
  /// Switches a camera's indicator lamp mode.
  /// \par Errors
  /// 601; 604; 310 for the mode; the exchange's errors.
  long CameraLEDControl(long mode);
  ///@}

  /// Always returns 0. Stores minus the last recorded error number in *code
  /// (0 when none) and writes its text into text if it fits in size bytes;
  /// either pointer may be null.
  long GetLastError(long* code, char* text, long size);

  /// \name Library-wide members
  ///@{

  /// The version of the library the program runs with, "major.minor.patch";
  /// TARNLIB_VERSION (kivara/version.h) is the one it was compiled against.
  static const char* LibraryVersion();

  /// Installs a sink for the library's trace texts: a line for each HTTP
  /// exchange of every session (the request, with the value of each
  /// password parameter shown as "***", and the answer's status or why there
  /// was none) and the start and end of the background threads. Called on
  /// whichever thread made the exchange, under the library's trace lock: the
  /// sink must be quick and must not call the library. A null sink removes
  /// it; the library then builds no trace text. Not tied to a session.
  static void SetTraceSink(void (*sink)(const char* text, void* context), void* context);
  ///@}

 private:
  std::shared_ptr<tarn::DeviceSession> session_;
};

/// Search results (KivaraSearchResult) in arrival order. Copies hold their
/// own records. Not thread-safe: do not read a container while a search
/// fills it.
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
  /// when index is outside 1 to GetListCount().
  long GetResult(long index, KivaraSearchResult* result);
  /// Moves the oldest record into result. Returns 0; -1 when the container
  /// is empty, -2 when result is null.
  long GetAndDelete(KivaraSearchResult* result);

 private:
  tarn::ResultList<KivaraSearchResult>* list_;
};

/// As CKivaraSearchResult, for the longer records (KivaraSearchResultEx).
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
  /// when index is outside 1 to GetListCount().
  long GetResult(long index, KivaraSearchResultEx* result);
  /// Moves the oldest record into result. Returns 0; -1 when the container
  /// is empty, -2 when result is null.
  long GetAndDelete(KivaraSearchResultEx* result);

 private:
  tarn::ResultList<KivaraSearchResultEx>* list_;
};

#endif  // KIVARA_KIVARA_H_
