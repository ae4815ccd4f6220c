// Sink of the library's trace texts. Discards everything unless a sink is
// installed (tests and tools may install one).
#ifndef TARN_PLATFORM_DEBUG_TRACE_H_
#define TARN_PLATFORM_DEBUG_TRACE_H_

namespace tarn {

using TraceSink = void (*)(const char* text, void* context);

void SetTraceSink(TraceSink sink, void* context);
void Trace(const char* text);
// True while a sink is installed: lets a caller skip building a text that
// would be discarded.
bool TraceEnabled();

}  // namespace tarn

#endif  // TARN_PLATFORM_DEBUG_TRACE_H_
