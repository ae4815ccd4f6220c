/*
 * Stores the code first, so a listener asking for the last error finds it; zero never reaches the
 * listener.
 */
#include "core/last_error.h"

#include "core/error_text.h"

namespace tarn {

void LastErrorRecord::Set(int32_t code, IKivaraListener* listener) {
  code_.store(code, std::memory_order_relaxed);
  if (code == 0 || listener == nullptr) return;
  char text[1000] = {};
  FormatErrorText(code, text, sizeof(text));
  listener->OnError(-static_cast<long>(code), text);
}

}  // namespace tarn
