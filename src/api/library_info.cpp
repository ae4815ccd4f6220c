// CKivara's library-wide members: the version and the trace sink.
#include "kivara/kivara.h"
#include "platform/debug_trace.h"

const char* CKivara::LibraryVersion() { return TARNLIB_VERSION; }

void CKivara::SetTraceSink(void (*sink)(const char* text, void* context), void* context) {
  tarn::SetTraceSink(sink, context);
}
