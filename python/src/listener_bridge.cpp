/*
 * Carries the library's notifications into Python. The overrides wrap their values in small
 * functions; Deliver runs these inside CallIntoPython, where it also looks up the callable for the
 * kind. OnError first records the failure, with the call running on this thread or else as a
 * worker failure of the session, and then tells the error callable unless that call is quiet.
 */
#include "listener_bridge.h"

#include <kivara/kivara_values.h>

#include <string>

#include "callback_call.h"
#include "error_relay.h"
#include "python_text.h"

namespace tarn::py {
namespace {

namespace fn = kivara::error_function_id;

// The status thread's own reads: a failure of one of them lowers the
// library's notification flag.
bool FromStatusThread(long code) {
  const long function = FunctionOf(code);
  return function == fn::kStatusListener || function == fn::kGetAlarmStatus ||
         function == fn::kGetRecControlStatus;
}

}  // namespace

int ListenerBridge::Traverse(visitproc visit, void* arg) {
  for (const pybind11::object& callable : callables_) Py_VISIT(callable.ptr());
  return 0;
}

void ListenerBridge::Clear() {
  for (pybind11::object& callable : callables_) callable = pybind11::object();
}

void ListenerBridge::Abandon() {
  // release() gives up the pointers without lowering their reference counts, which would need a
  // live interpreter; Clear does lower them.
  for (pybind11::object& callable : callables_) (void)callable.release();
}

template <typename... Args>
void ListenerBridge::Deliver(int kind, Args&&... args) {
  CallIntoPython("tarnlib listener", [&](pybind11::object& context) {
    // This copy keeps the callable alive even if SetCallable replaces it while it runs.
    pybind11::object callable = callables_[kind];
    if (!callable || callable.is_none()) return;
    context = callable;
    callable(std::forward<Args>(args)()...);
  });
}

long ListenerBridge::OnError(long code, const char* text) {
  const long number = -code;
  CallScope* scope = CallScope::Current(session_);
  if (scope != nullptr) {
    // A quiet call's failure is only recorded; the error callable hears nothing of it.
    if (scope->quiet()) {
      scope->Record(number, text);
      return 0;
    }
    scope->Record(number, text);
  } else {
    RecordWorkerFailure(session_, number, text);
    // Counted only when no call is running on this thread: a GetAlarmStatus from Python that fails
    // leaves losses unchanged.
    if (FromStatusThread(number)) losses_.fetch_add(1, std::memory_order_acq_rel);
  }
  // Whether it came from a background thread rather than a call's own
  // thread (where the call raises it as well).
  const bool background = scope == nullptr;
  const std::string copy = text != nullptr ? text : "";
  Deliver(kError, [&] { return number; }, [&] { return Text(copy); }, [&] { return background; });
  return 0;
}

long ListenerBridge::OnDeviceStatus(long channel, long status) {
  Deliver(kDeviceStatus, [&] { return channel; }, [&] { return status; });
  return 0;
}

long ListenerBridge::OnOperationStatus(long channel, long status) {
  Deliver(kOperationStatus, [&] { return channel; }, [&] { return status; });
  return 0;
}

long ListenerBridge::OnAlarmStatus(long source, long message, const char* time, long indication) {
  const std::string copy = time != nullptr ? time : "";
  Deliver(kAlarm, [&] { return source; }, [&] { return message; }, [&] { return Text(copy); },
          [&] { return indication; });
  return 0;
}

long ListenerBridge::OnRecCtrlStatus(long channel, long status) {
  Deliver(kRecording, [&] { return channel; }, [&] { return status; });
  return 0;
}

}  // namespace tarn::py
