// Heap allocations of the whole process (malloc, calloc and realloc, by every
// library in it: operator new and the HTTP library's buffers included),
// counted by wrappers around the C library's allocator that this file's
// source puts in the executable.
#ifndef TARN_BENCH_ALLOCATION_COUNT_H_
#define TARN_BENCH_ALLOCATION_COUNT_H_

#include <cstdint>

namespace tarn::bench {

// The allocations made so far; -1 when they are not counted (in builds
// with a sanitizer, whose own allocator must not be bypassed).
int64_t AllocationCount();

}  // namespace tarn::bench

#endif  // TARN_BENCH_ALLOCATION_COUNT_H_
