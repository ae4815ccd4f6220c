#include <cstddef>
#include <cstdint>
#include <string_view>

#include "camera/position_answer.h"
#include "fuzz_check.h"

using namespace tarn;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const PositionAnswer p = ParsePositionAnswer(text);
  FUZZ_CHECK(p.detail == 0 || p.detail == 709);
  if (p.detail != 0) FUZZ_CHECK(p.pan == 0 && p.tilt == 0 && p.zoom == 0 && p.focus == 0);
  // Seven characters hold at most a sign and six digits, or seven digits.
  for (int32_t v : {p.pan, p.tilt, p.zoom, p.focus}) FUZZ_CHECK(v > -10000000 && v < 10000000);
  return 0;
}
