/*
 * Hands the whole input to ClassifyAuxStatus and traps when the result leaves the range kAuxClose
 * to kAuxUnknown or claims a state for text without the key.
 */
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "camera/aux_status.h"
#include "fuzz_check.h"

using namespace tarn;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const AuxStatus status = ClassifyAuxStatus(text);
  FUZZ_CHECK(status >= kAuxClose && status <= kAuxUnknown);
  // Without the key there is nothing to classify.
  if (text.find("sAUX=") == std::string_view::npos) FUZZ_CHECK(status == kAuxUnknown);
  return 0;
}
