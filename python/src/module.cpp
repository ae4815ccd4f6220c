// tarnlib._tarnlib: the library's public API for the tarnlib package. The
// package's own modules turn it into the Python API; this module only
// converts values and releases the GIL around every call into the library.
#include <kivara/kivara.h>
#include <kivara/version.h>
#include <pybind11/pybind11.h>

#include "python_alive.h"
#include "search_results.h"
#include "session.h"
#include "session_state.h"
#include "trace_sink.h"

namespace pyb = pybind11;

namespace {

// Before the interpreter shuts down: the package has stopped its devices
// already (its own exit handler runs first); from here on no library thread
// enters Python, and the sessions handed over for destruction are freed.
void AtExit() {
  tarn::py::MarkPythonEnding();
  tarn::py::RemoveTraceSink();
  tarn::py::ClearErrorFactory();
  pyb::gil_scoped_release nogil;
  tarn::py::StopStateReaper();
}

}  // namespace

PYBIND11_MODULE(_tarnlib, m) {
  m.doc() = "The tarnlib library's public API, for the tarnlib package.";
  m.attr("__version__") = TARNLIB_VERSION;
  m.def("library_version", [] { return std::string(CKivara::LibraryVersion()); },
        "The version of the shared library in use, \"major.minor.patch\".");
  m.def("set_trace_sink", &tarn::py::SetTraceCallable, pyb::arg("sink").none(true),
        "Sends the library's trace texts to sink(text), None to stop.");
  m.def("set_event_loop_count", [](long count) { return CKivara::SetEventLoopCount(count); }, pyb::arg("count"),
        "Sets how many event loops the sessions share (0: one per processor); -1 for a count outside 0 to 256.");
  m.def("_set_error_factory", &tarn::py::SetErrorFactory, pyb::arg("factory"));
  tarn::py::BindSession(m);
  tarn::py::BindSearchResults(m);
  pyb::module_::import("atexit").attr("register")(pyb::cpp_function(&AtExit));
}
