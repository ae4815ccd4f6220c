// The last error recorded by a caller-side operation of a session.
#ifndef TARN_CORE_LAST_ERROR_H_
#define TARN_CORE_LAST_ERROR_H_

#include <atomic>
#include <cstdint>

namespace tarn {

class LastErrorRecord {
 public:
  void Set(int32_t code) { code_.store(code, std::memory_order_relaxed); }
  int32_t Code() const { return code_.load(std::memory_order_relaxed); }

 private:
  std::atomic<int32_t> code_{0};
};

}  // namespace tarn

#endif  // TARN_CORE_LAST_ERROR_H_
