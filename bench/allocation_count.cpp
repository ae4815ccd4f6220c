#include "allocation_count.h"

#include <atomic>
#include <cstddef>

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define TARN_COUNT_ALLOCATIONS 0
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) || __has_feature(memory_sanitizer)
#define TARN_COUNT_ALLOCATIONS 0
#endif
#endif
#ifndef TARN_COUNT_ALLOCATIONS
#define TARN_COUNT_ALLOCATIONS 1
#endif

#if TARN_COUNT_ALLOCATIONS

namespace {

// One counter per slot, each on a cache line of its own, and a slot per
// thread: the count costs a thread an increment of its own line, not a
// line that every allocating thread fights over.
constexpr int kSlots = 64;
struct alignas(64) Slot {
  std::atomic<uint64_t> count{0};
};
Slot g_slots[kSlots];
std::atomic<int> g_next_slot{0};
thread_local int t_slot = -1;

inline void Count() {
  if (t_slot < 0) t_slot = g_next_slot.fetch_add(1, std::memory_order_relaxed) % kSlots;
  g_slots[t_slot].count.fetch_add(1, std::memory_order_relaxed);
}

}  // namespace

extern "C" {
void* __libc_malloc(std::size_t size);
void* __libc_calloc(std::size_t count, std::size_t size);
void* __libc_realloc(void* pointer, std::size_t size);

// free, posix_memalign and the others stay the C library's: the wrappers
// hand out the same allocator's blocks.
void* malloc(std::size_t size) {
  Count();
  return __libc_malloc(size);
}
void* calloc(std::size_t count, std::size_t size) {
  Count();
  return __libc_calloc(count, size);
}
void* realloc(void* pointer, std::size_t size) {
  Count();
  return __libc_realloc(pointer, size);
}
}

namespace tarn::bench {

int64_t AllocationCount() {
  uint64_t total = 0;
  for (const Slot& slot : g_slots) total += slot.count.load(std::memory_order_relaxed);
  return static_cast<int64_t>(total);
}

}  // namespace tarn::bench

#else

namespace tarn::bench {

int64_t AllocationCount() { return -1; }

}  // namespace tarn::bench

#endif
