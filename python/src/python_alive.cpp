/*
 * Answers whether Python may be entered: false before initialization, during finalization, and for
 * good once MarkPythonEnding has set the flag.
 */
#include "python_alive.h"

#include <Python.h>

#include <atomic>

namespace tarn::py {
namespace {
std::atomic<bool> g_ending{false};
}  // namespace

bool PythonAlive() {
  if (g_ending.load(std::memory_order_acquire) || !Py_IsInitialized()) return false;
#if PY_VERSION_HEX >= 0x030D0000
  return !Py_IsFinalizing();
#else
  return !_Py_IsFinalizing();
#endif
}

void MarkPythonEnding() { g_ending.store(true, std::memory_order_release); }

}  // namespace tarn::py
