#include "trace_sink.h"

#include <kivara/kivara.h>

#include <atomic>
#include <mutex>
#include <thread>

#include "callback_call.h"
#include "python_text.h"

namespace tarn::py {
namespace {

// The sink runs under the library's trace lock, so it takes no lock of its
// own: it reads atomics, and only the collecting thread touches the texts.
std::atomic<bool> g_has_callable{false};
std::atomic<std::thread::id> g_collector{};
std::vector<std::string>* g_collected = nullptr;  // written only by the collector
pybind11::object* g_callable = nullptr;            // read and written with the GIL

// Serialises installing and removing the sink (never held by the sink).
std::mutex& RegistrationLock() {
  static std::mutex lock;
  return lock;
}

void Sink(const char* text, void*) {
  if (text == nullptr) return;
  if (g_collector.load(std::memory_order_acquire) == std::this_thread::get_id()) {
    g_collected->emplace_back(text);
  }
  if (!g_has_callable.load(std::memory_order_acquire)) return;
  const std::string copy = text;
  CallIntoPython("tarnlib trace sink", [&](pybind11::object& context) {
    if (g_callable == nullptr || !*g_callable || g_callable->is_none()) return;
    pybind11::object callable = *g_callable;
    context = callable;
    callable(Text(copy));
  });
}

// With RegistrationLock held and without the GIL.
void Install() {
  const bool wanted = g_has_callable.load() || g_collector.load() != std::thread::id();
  CKivara::SetTraceSink(wanted ? &Sink : nullptr, nullptr);
}

}  // namespace

void SetTraceCallable(pybind11::object callable) {
  if (g_callable == nullptr) g_callable = new pybind11::object();  // lives as long as the process
  *g_callable = std::move(callable);
  const bool has = !g_callable->is_none();
  pybind11::gil_scoped_release nogil;
  std::lock_guard<std::mutex> lock(RegistrationLock());
  g_has_callable.store(has);
  Install();
}

std::vector<std::string> CollectTrace(const std::function<void()>& call) {
  std::vector<std::string> collected;
  std::lock_guard<std::mutex> lock(RegistrationLock());
  g_collected = &collected;
  g_collector.store(std::this_thread::get_id());
  Install();
  try {
    call();
  } catch (...) {
    g_collector.store(std::thread::id());
    Install();
    g_collected = nullptr;
    throw;
  }
  g_collector.store(std::thread::id());
  Install();
  g_collected = nullptr;
  return collected;
}

void RemoveTraceSink() {
  if (g_callable != nullptr) *g_callable = pybind11::none();
  pybind11::gil_scoped_release nogil;
  std::lock_guard<std::mutex> lock(RegistrationLock());
  g_has_callable.store(false);
  Install();
}

}  // namespace tarn::py
