// CKivara's library-wide members: the version, the trace sink and the number
// of event loops.
#include "kivara/kivara.h"
#include "platform/debug_trace.h"
#include "platform/event_loops.h"

const char* CKivara::LibraryVersion() { return TARNLIB_VERSION; }

void CKivara::SetTraceSink(void (*sink)(const char* text, void* context), void* context) {
  tarn::SetTraceSink(sink, context);
}

long CKivara::SetEventLoopCount(long count) {
  if (count < 0 || count > tarn::EventLoops::kMaxCount) return -1;
  return tarn::EventLoops::SetCount(static_cast<int>(count)) ? 0 : -1;
}
