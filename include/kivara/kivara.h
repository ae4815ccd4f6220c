// kivara.h: the public interface of tarnlib.
//
// An application creates one CKivara per device, gives it the connection
// parameters (SetParameter), logs in (Login) and then drives the device
// through the members below. Every member returns a long result: 0 on
// success, -1 on failure, with the failure's error number and message
// available through GetLastError and already passed to the error listener.
//
// Thread safety: the members of one CKivara may be called from several
// threads, except that Login, Logout, SetUID and StopConnection must not run
// at the same time on one object. Listeners and callbacks are called from the
// library's background threads; they must not call StopConnection or Logout,
// nor destroy the CKivara, since those wait for the very threads that call
// them.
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

// Connection parameters. Texts are zero-terminated; they are copied by
// SetParameter.
struct KivaraNetworkParam {
  long DeviceType;      // 0 Brisk, 1 Cobalt, 2 camera, 3 encoder, 4 Flint
  long AccessType;      // 0 system proxy settings, 1 direct, 2 through ProxyName
  const char* HttpURL;  // host name or address of the device
  long HttpPort;
  long HttpTimeOut;  // seconds, 1 to 60
  const char* ProxyName;
  long ProxyPort;
  long RetryCount;  // extra attempts of a failed exchange, 0 to 255
  long RetryTime;   // seconds before each extra attempt, 0 to 600
  const char* UserName;
  const char* Password;
  long lHealthCheck;  // 1 watch the session's status after login
};

struct KivaraCamCtlInfo {
  long lChannel;
  long lPan;
  long lTilt;
  long lZoom;
  long lFocus;
  long lIris;
};

struct KivaraCamPosInfo {
  long lChannel;
  long lPan;
  long lTilt;
  long lZoom;
  long lFocus;
};

struct KivaraCamOpeInfo {
  long lChannel;
  long lOperation;
  long lValue;
};

struct KivaraCamCenterInfo {
  long lChannel;
  long lX;
  long lY;
  long lWidth;
  long lHeight;
};

struct KivaraCamAuxInfo {
  long lChannel;
  long lAuxNo;
  long lState;
};

struct KivaraDstPeriod {
  char szOnTime[20];
  char szOffTime[20];
};

struct KivaraTimezoneInfo {
  long lTimeZone;    // minutes east of UTC
  long lSummerTime;  // summer-time mode
  KivaraDstPeriod DstPeriod[10];
};

struct KivaraAlarmOpeInfo {
  long lChannel;
  long lOperation;  // 0 none, 1 alarm reset, 2 trigger on, 3 trigger off
};

struct KivaraRecCtlInfo {
  long lChannel;  // 0 the whole device
  long lControl;  // 1 start, 0 stop
};

struct KivaraSearchResult {
  long lField2 = 1;
  char szStartTime[32] = {};
  char szEndTime[32] = {};
  char szField3[8] = {};
  long lField9 = 0;
};

struct KivaraSearchResultEx {
  long lField2 = 1;
  char szStartTime[32] = {};
  char szEndTime[32] = {};
  long lDuration = 0;
  long lField6 = 0;
  char szField3[8] = {};
  long lField9 = 0;
};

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
struct KivaraLogInfo {
  long lValue1;
  char szValue2[32];
  long lTimeDiff;
  long lValue3;
  char szProtocol[16];
  char szValue4[128];
};

struct KivaraDeviceInfo {
  char MacAddress[20];
  char Version[16];
  long ModelClass;
  char ModelName[16];
};

// One per selected channel. Texts that fill their field have no terminating
// zero: pass zero-filled records.
struct KivaraConnectedCamInfo {
  long lChannel;
  char CamTitle[64];
  char CamModel[16];
  long lStatus;  // 0 no camera, 1 connected, 2 not connected
};

// ---------------------------------------------------------------------------
// Interfaces implemented by the application. Every operation has an empty
// default body; return values are ignored.

class IKivaraListener {
 public:
  virtual ~IKivaraListener() = default;
  // code is minus the error number; text is valid only during the call.
  virtual long OnError(long code, const char* text) {
    (void)code, (void)text;
    return 0;
  }
  virtual long OnDeviceStatus(long channel, long status) {
    (void)channel, (void)status;
    return 0;
  }
  virtual long OnOperationStatus(long channel, long status) {
    (void)channel, (void)status;
    return 0;
  }
  virtual long OnAlarmStatus(long source, long message, const char* time, long indication) {
    (void)source, (void)message, (void)time, (void)indication;
    return 0;
  }
  // Never called by the library.
  virtual long OnPortStatus(long port, long status) {
    (void)port, (void)status;
    return 0;
  }
  virtual long OnRecCtrlStatus(long channel, long status) {
    (void)channel, (void)status;
    return 0;
  }
};

class IAppDeviceCB {
 public:
  virtual ~IAppDeviceCB() = default;
  virtual long OnCamOperation(long channel) {
    (void)channel;
    return 0;
  }
  virtual long OnAlarmOperation() { return 0; }
  virtual long OnSearch(long count) {
    (void)count;
    return 0;
  }
  virtual long OnSearchEx(long count) {
    (void)count;
    return 0;
  }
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

// The device handle. Copies refer to the same device session; the session
// ends when the last copy is destroyed.
class KIVARA_API CKivara {
 public:
  CKivara();
  CKivara(const CKivara& other);
  CKivara& operator=(const CKivara& other);
  virtual ~CKivara();

  // Session. SetParameter is refused while logged in. Login, Logout, SetUID
  // and StopConnection must not run at the same time on one session.
  // StopConnection and Logout return once every asynchronous operation has
  // completed (callback included) and every background request has ended.
  long SetParameter(KivaraNetworkParam param);
  long Login();
  long Logout();
  long SetUID(const char* uid);
  long GetUID(char* uid, long size);
  long StopConnection();

  // Listeners: may be set or removed at any time from any thread; a setter
  // returns once a call in progress through the same listener has ended. A
  // null pointer removes the listener. The error listener is the exception:
  // it is called without a library lock, on whichever thread met the error,
  // so a call may still be running on another thread when its setter
  // returns; keep an error listener alive until the CKivara is destroyed.

  long SetOnErrorListener(IKivaraListener* listener);
  long SetOnDeviceStatusListener(IKivaraListener* listener);
  long SetOnOperationStatusListener(IKivaraListener* listener);
  long SetOnAlarmStatusListener(IKivaraListener* listener);
  long SetOnRecCtrlStatusListener(IKivaraListener* listener);

  // Device operations: thread-safe; each runs on the caller's thread, or,
  // with a non-zero async flag, on a worker that reports completion through
  // the callback. Operations this release does not provide fail with 604
  // (601 while not logged in).
  // CamControl returns once the call's job has started: the job sends on a
  // thread of its own, once or every 500 ms until the next call for the
  // channel. StopConnection, Logout and destruction stop every job at once,
  // and a stopped job sends nothing more: leave a stop call one cycle
  // (500 ms) to reach the device before logging out.
  long CamControl(KivaraCamCtlInfo info);
  long SetCamPosition(KivaraCamPosInfo info);
  long GetCamPosition(KivaraCamPosInfo* info);
  long CamOperation(KivaraCamOpeInfo info, int async, IAppDeviceCB* callback);
  long GetCamOperationStatus(long channel, long* status);
  long CamCentering(KivaraCamCenterInfo info);
  long CamCentering2(KivaraCamCenterInfo info);
  long CamAuxControl(KivaraCamAuxInfo info);
  long GetCamAuxStatus(long channel, long aux_no, long* status);

  long AlarmOperation(KivaraAlarmOpeInfo info, int async, IAppDeviceCB* callback);
  long GetAlarmStatus(long* status);
  long RecControl(KivaraRecCtlInfo info, int async, IAppDeviceCB* callback);
  long GetRecControlStatus(long channel, long* status);

  // Searches: one at a time per session (611 while one runs). The container
  // belongs to the search until it returns or, asynchronously, until the
  // completion call. SearchCancel returns once the search has ended.
  long SearchOperation(KivaraSearchCtlInfo info, int async, IAppDeviceCB* callback, class CKivaraSearchResult* result);
  long SearchOperationEx(KivaraSearchCtlInfo info, int async, IAppDeviceCB* callback,
                         class CKivaraSearchResultEx* result);
  long VMDSearchOperationEx(KivaraVMDSearchCtlInfo info, int async, IAppDeviceCB* callback,
                            class CKivaraSearchResultEx* result);
  long SearchCancel();

  long GetLog(long kind, long count, KivaraLogInfo* entries);
  long GetDeviceCurrentInfo();
  long GetInfoString(const char* key, char* value, long size);
  long GetConnectedCamInfo(const char* mask, KivaraConnectedCamInfo* records);
  long GetDeviceInfo(KivaraDeviceInfo* info);
  long GetDevTimeZone(KivaraTimezoneInfo* info);
  long GetCamAspectRatio(long channel, long* ratio);
  long SetMultiAutoStMode(long value1, long value2, long value3, long value4);
  long SetCameraTime(const char* time, long value);
  long SetPersonalID(const char* id);
  long CameraLEDControl(long mode);

  // Always returns 0. Stores minus the last recorded error number in *code
  // (0 when none) and writes its text into text if it fits in size bytes.
  long GetLastError(long* code, char* text, long size);

  // Library-wide members.

  // The version of the library the program runs with, "major.minor.patch";
  // TARNLIB_VERSION (kivara/version.h) is the one it was compiled against.
  static const char* LibraryVersion();

  // Installs a sink for the library's trace texts: a line for each HTTP
  // exchange of every session (the request, with the value of each
  // password parameter shown as "***", and the answer's status or why there
  // was none) and the start and end of the background threads. Called on
  // whichever thread made the exchange, under the library's trace lock: the
  // sink must be quick and must not call the library. A null sink removes
  // it; the library then builds no trace text. Not tied to a session.
  static void SetTraceSink(void (*sink)(const char* text, void* context), void* context);

 private:
  std::shared_ptr<tarn::DeviceSession> session_;
};

// Search results in arrival order. Not thread-safe: do not read a container
// while a search fills it.
class KIVARA_API CKivaraSearchResult {
 public:
  CKivaraSearchResult();
  CKivaraSearchResult(const CKivaraSearchResult& other);
  CKivaraSearchResult& operator=(const CKivaraSearchResult& other);
  virtual ~CKivaraSearchResult();

  long AddResult(KivaraSearchResult result);
  long Clear();
  long GetListCount();
  long GetResult(long index, KivaraSearchResult* result);
  long GetAndDelete(KivaraSearchResult* result);

 private:
  tarn::ResultList<KivaraSearchResult>* list_;
};

class KIVARA_API CKivaraSearchResultEx {
 public:
  CKivaraSearchResultEx();
  CKivaraSearchResultEx(const CKivaraSearchResultEx& other);
  CKivaraSearchResultEx& operator=(const CKivaraSearchResultEx& other);
  virtual ~CKivaraSearchResultEx();

  long AddResult(KivaraSearchResultEx result);
  long Clear();
  long GetListCount();
  long GetResult(long index, KivaraSearchResultEx* result);
  long GetAndDelete(KivaraSearchResultEx* result);

 private:
  tarn::ResultList<KivaraSearchResultEx>* list_;
};

#endif  // KIVARA_KIVARA_H_
