/*
 * Writes answer values into fixed-size fields with zero padding and reads decimal numbers without
 * overflow.
 */
#include "identity/answer_text.h"

#include <cstring>

namespace tarn {

void CopyTerminated(std::string_view value, char* field, std::size_t size) {
  if (field == nullptr || size == 0) return;
  // The size check above keeps size - 1 from wrapping. Ten characters for a field of 8 give 7
  // copied and one zero byte.
  const std::size_t n = value.size() < size - 1 ? value.size() : size - 1;
  std::memcpy(field, value.data(), n);
  std::memset(field + n, 0, size - n);
}

void CopyUnterminated(std::string_view value, char* field, std::size_t size) {
  if (field == nullptr || size == 0) return;
  const std::size_t n = value.size() < size ? value.size() : size;
  std::memcpy(field, value.data(), n);
  if (n < size) std::memset(field + n, 0, size - n);
}

int32_t ParseDecimal(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || (text[i] >= '\t' && text[i] <= '\r'))) {
    ++i;
  }
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
    negative = text[i] == '-';
    ++i;
  }
  // Accumulate towards the limit of the sign so that INT32_MIN is reachable.
  const int64_t limit = negative ? -static_cast<int64_t>(INT32_MIN) : INT32_MAX;
  int64_t value = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    value = value * 10 + (text[i] - '0');
    // Clamping at each digit keeps the next multiplication within 64 bits: for "-2147483649" the
    // value stops at 2147483648 and negates to INT32_MIN.
    if (value > limit) value = limit;
  }
  return static_cast<int32_t>(negative ? -value : value);
}

}  // namespace tarn
