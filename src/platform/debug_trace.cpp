/*
 * Hands trace texts to one process-wide sink, kept with its context under one mutex.
 */
#include "platform/debug_trace.h"

#include <atomic>
#include <mutex>

namespace tarn {
namespace {
std::mutex g_mu;
TraceSink g_sink = nullptr;
void* g_context = nullptr;
std::atomic<bool> g_enabled{false};
}  // namespace

void SetTraceSink(TraceSink sink, void* context) {
  std::lock_guard<std::mutex> lock(g_mu);
  g_sink = sink;
  g_context = context;
  g_enabled.store(sink != nullptr);
}

bool TraceEnabled() { return g_enabled.load(std::memory_order_relaxed); }

// The sink runs while g_mu is held, so it must not call Trace or SetTraceSink.
void Trace(const char* text) {
  std::lock_guard<std::mutex> lock(g_mu);
  if (g_sink != nullptr && text != nullptr) g_sink(text, g_context);
}

}  // namespace tarn
