/*
 * Completions from the library become Python calls here. The overrides differ only in the kind,
 * argument and function numbers they give Complete, which collects the failure and any search
 * token before it enters Python.
 */
#include "completion_bridge.h"

#include <kivara/kivara_values.h>

#include <optional>

#include "callback_call.h"
#include "error_relay.h"
#include "python_text.h"

namespace tarn::py {

namespace fn = kivara::error_function_id;

void CompletionBridge::Complete(int kind, long argument, long function, long other_function) {
  // Taken on the worker's own thread, before anything else can report there.
  std::optional<Failure> failure = TakeWorkerFailure(session_, function, other_function);
  uintptr_t token = 0;
  // Runs before CallIntoPython takes the GIL, and for a failed search too, so a token can
  // accompany a failure.
  if ((kind == kSearch || kind == kSearchEx) && search_end_) token = search_end_();
  CallIntoPython("tarnlib completion", [&](pybind11::object& context) {
    // This second reference keeps the callable alive if Python code replaces it during the call.
    pybind11::object callable = callable_;
    if (!callable || callable.is_none()) return;
    context = callable;
    pybind11::object reported = pybind11::none();
    if (failure) reported = pybind11::make_tuple(failure->code, Text(failure->text));
    callable(kind, argument, reported, token);
  });
}

long CompletionBridge::OnCamOperation(long channel) {
  Complete(kCamOperation, channel, fn::kCamOperation, fn::kCamOperation);
  return 0;
}

long CompletionBridge::OnAlarmOperation() {
  Complete(kAlarmOperation, 0, fn::kAlarmOperation, fn::kAlarmOperation);
  return 0;
}

long CompletionBridge::OnSearch(long count) {
  Complete(kSearch, count, fn::kSearchOperation, fn::kSearchOperation);
  return 0;
}

long CompletionBridge::OnSearchEx(long count) {
  // A failure under either function number counts; the other kinds pass one number twice.
  Complete(kSearchEx, count, fn::kSearchOperationEx, fn::kVMDSearchOperationEx);
  return 0;
}

long CompletionBridge::OnRecControl(long channel) {
  Complete(kRecControl, channel, fn::kRecControl, fn::kRecControl);
  return 0;
}

}  // namespace tarn::py
