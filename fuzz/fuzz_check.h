// Invariant check for the fuzz targets: a violated invariant is a crash.
#ifndef TARN_FUZZ_FUZZ_CHECK_H_
#define TARN_FUZZ_FUZZ_CHECK_H_

#include <cstddef>
#include <cstring>

#define FUZZ_CHECK(cond)           \
  do {                             \
    if (!(cond)) __builtin_trap(); \
  } while (0)

// A fixed-size text field must hold its terminator.
template <std::size_t N>
bool IsTerminated(const char (&field)[N]) {
  return std::memchr(field, '\0', N) != nullptr;
}

#endif  // TARN_FUZZ_FUZZ_CHECK_H_
