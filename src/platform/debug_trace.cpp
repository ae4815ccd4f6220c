#include "platform/debug_trace.h"

#include <mutex>

namespace tarn {
namespace {
std::mutex g_mu;
TraceSink g_sink = nullptr;
void* g_context = nullptr;
}  // namespace

void SetTraceSink(TraceSink sink, void* context) {
  std::lock_guard<std::mutex> lock(g_mu);
  g_sink = sink;
  g_context = context;
}

void Trace(const char* text) {
  std::lock_guard<std::mutex> lock(g_mu);
  if (g_sink != nullptr && text != nullptr) g_sink(text, g_context);
}

}  // namespace tarn
