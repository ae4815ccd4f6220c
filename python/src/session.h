// tarnlib._tarnlib.Session: one CKivara for Python. Each method is the
// library member of the same name with Python values in and out: a failure
// raises the exception that the package's error factory makes of the error
// the library reported to this call, and the GIL is released for every
// call into the library, so that other Python threads run meanwhile and
// the library's threads can call back into Python.
#ifndef TARN_PYTHON_SESSION_H_
#define TARN_PYTHON_SESSION_H_

#include <kivara/kivara.h>
#include <pybind11/pybind11.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

#include "error_relay.h"
#include "session_state.h"

namespace tarn::py {

class Session {
 public:
  Session();
  // With the GIL (as Python destroys it): releases it while the handle ends.
  ~Session();
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  // Stops what runs and ends the session's threads; later calls raise.
  void Close();
  bool closed() const { return state_ == nullptr; }
  // How many times the status thread reported losing the device.
  uint64_t losses() const;
  // How many times stop_connection, logout or close ran: a call that fails
  // while the count changes was cancelled by them.
  uint64_t stops() const { return stops_.load(std::memory_order_acquire); }

  void SetParameter(long device_type, long access_type, const pybind11::str& host, long port, long timeout,
                    const pybind11::str& proxy_name, long proxy_port, long retry_count, long retry_time,
                    const pybind11::str& user, const pybind11::str& password, long health_check);
  void Login();
  void Logout();
  void SetUid(const pybind11::str& uid);
  pybind11::str GetUid();
  void StopConnection();

  void SetListener(int kind, pybind11::object callable);
  void SetCompletion(pybind11::object callable);

  void CamControl(long channel, long pan, long tilt, long zoom, long focus, long iris);
  void SetCamPosition(long channel, long pan, long tilt, long zoom, long focus);
  pybind11::tuple GetCamPosition(long channel);
  void CamOperation(long channel, long operation, long value, bool async);
  long GetCamOperationStatus(long channel);
  void CamCentering(long channel, long x, long y, long width, long height, int form);
  void CamAuxControl(long channel, long aux_no, long state);
  long GetCamAuxStatus(long channel, long aux_no);

  void AlarmOperation(long channel, long operation, bool async);
  long GetAlarmStatus();
  void RecControl(long channel, long control, bool async);
  long GetRecControlStatus(long channel);

  void SearchOperation(pybind11::object results, const pybind11::str& camera, const pybind11::str& start,
                       const pybind11::str& end, const pybind11::sequence& flags, bool async);
  void SearchOperationEx(pybind11::object results, const pybind11::str& camera, const pybind11::str& start,
                         const pybind11::str& end, const pybind11::sequence& flags, bool async);
  void VmdSearchOperationEx(pybind11::object results, const pybind11::str& camera, const pybind11::str& start,
                            const pybind11::str& end, long mask, const pybind11::sequence& areas, long h_size,
                            long v_size, bool async);
  // quiet: the refusal when no search runs is expected (kept from the
  // error callable) and not raised.
  void SearchCancel(bool quiet);

  pybind11::list GetLog(long kind, long count);
  void GetDeviceCurrentInfo();
  pybind11::str GetInfoString(const pybind11::str& key);
  pybind11::list InfoKeys();
  pybind11::list GetConnectedCamInfo(const pybind11::str& mask);
  long ChannelCount();
  pybind11::tuple GetDeviceInfo();
  pybind11::tuple GetDevTimeZone();
  long GetCamAspectRatio(long channel);
  void SetMultiAutoStMode(long value1, long value2, long value3, long value4);
  void SetCameraTime(const pybind11::str& time, long value);
  void SetPersonalId(const pybind11::object& id);
  void CameraLedControl(long mode);
  pybind11::tuple GetLastError();

  // Garbage-collector support: the callables are the session's references.
  int Traverse(visitproc visit, void* arg);
  void ClearReferences();

 private:
  // Runs call(device) without the GIL in a call scope of this session and
  // raises what the library reported when it returns non-zero.
  template <typename Call>
  void Run(Call&& call, bool quiet = false);
  std::shared_ptr<SessionState> Share() const;
  [[noreturn]] void Raise(const Failure& failure, bool cancelled);
  template <typename Store>
  void StartSearch(Store& store, bool async,
                   const std::function<long(CKivara&, int, IAppDeviceCB*)>& search);

  std::shared_ptr<SessionState> state_;
  std::atomic<uint64_t> stops_{0};
};

// The factory that makes the package's exception of a failure:
// factory(error number, message, cancelled) -> exception.
void SetErrorFactory(pybind11::object factory);
void ClearErrorFactory();

void BindSession(pybind11::module_& m);

}  // namespace tarn::py

#endif  // TARN_PYTHON_SESSION_H_
