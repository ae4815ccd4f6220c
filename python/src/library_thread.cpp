/*
 * Counts LibraryCall objects per thread, so a nested one ending changes nothing.
 */
#include "library_thread.h"

namespace tarn::py {
namespace {
thread_local int t_depth = 0;
}  // namespace

LibraryCall::LibraryCall() { ++t_depth; }
LibraryCall::~LibraryCall() { --t_depth; }
bool InLibraryCall() { return t_depth > 0; }

}  // namespace tarn::py
