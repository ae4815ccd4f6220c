// Calls into Python from a library thread (listeners, completions, the
// trace sink): with the GIL taken, never once the interpreter has begun to
// shut down, and with a Python exception reported through
// sys.unraisablehook instead of reaching the library.
#ifndef TARN_PYTHON_CALLBACK_CALL_H_
#define TARN_PYTHON_CALLBACK_CALL_H_

#include <cxxabi.h>
#include <pybind11/pybind11.h>

#include <exception>

#include "library_thread.h"
#include "python_alive.h"

namespace tarn::py {

// call(context) may set context to the object the report names (the
// callable); otherwise the report names what.
template <typename F>
void CallIntoPython(const char* what, F&& call) {
  if (!PythonAlive()) return;
  LibraryCall mark;
  try {
    pybind11::gil_scoped_acquire gil;
    if (!PythonAlive()) return;
    pybind11::object context;
    try {
      call(context);
    } catch (pybind11::error_already_set& e) {
      if (context) {
        e.discard_as_unraisable(context);
      } else {
        e.discard_as_unraisable(what);
      }
    } catch (const std::exception& e) {
      PyErr_SetString(PyExc_RuntimeError, e.what());
      PyErr_WriteUnraisable(nullptr);
    }
  } catch (abi::__forced_unwind&) {
    throw;  // the thread is being ended: let it unwind
  } catch (...) {
    // Nothing may reach the library's thread.
  }
}

}  // namespace tarn::py

#endif  // TARN_PYTHON_CALLBACK_CALL_H_
