// The last error recorded by a caller-side operation of a session.
#ifndef TARN_CORE_LAST_ERROR_H_
#define TARN_CORE_LAST_ERROR_H_

#include <atomic>
#include <cstdint>

#include "kivara/kivara.h"

namespace tarn {

class LastErrorRecord {
 public:
  // Records code; when code is not 0 and listener is set, calls its OnError
  // with (-code, text) on the current thread before returning.
  void Set(int32_t code, IKivaraListener* listener);
  int32_t Code() const { return code_.load(std::memory_order_relaxed); }

 private:
  std::atomic<int32_t> code_{0};
};

}  // namespace tarn

#endif  // TARN_CORE_LAST_ERROR_H_
