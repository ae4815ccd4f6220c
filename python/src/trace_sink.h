// The library's trace sink for Python: its texts go to the callable given
// to tarnlib.set_trace_sink, and the dump of a current-information store
// is collected for the thread that asked for it. The sink is installed only
// while either is wanted; otherwise the library builds no trace text.
#ifndef TARN_PYTHON_TRACE_SINK_H_
#define TARN_PYTHON_TRACE_SINK_H_

#include <pybind11/pybind11.h>

#include <functional>
#include <string>
#include <vector>

namespace tarn::py {

// With the GIL; None removes the callable.
void SetTraceCallable(pybind11::object callable);

// Runs call (without the GIL) and returns the texts the library traced on
// this thread meanwhile. One collection at a time in the process.
std::vector<std::string> CollectTrace(const std::function<void()>& call);

// At exit: no callable, no sink.
void RemoveTraceSink();

}  // namespace tarn::py

#endif  // TARN_PYTHON_TRACE_SINK_H_
