/*
 * Runs ParseStatusText on arbitrary bytes and checks that the detail is a known one and that an
 * address flagged present is terminated and starts with '0'.
 */
#include <cstddef>
#include <cstdint>

#include "fuzz_check.h"
#include "identity/status_text.h"

using namespace tarn;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  const StatusText s = ParseStatusText(reinterpret_cast<const char*>(data), size);
  FUZZ_CHECK(s.detail == 0 || s.detail == 605 || s.detail == 639);
  FUZZ_CHECK(IsTerminated(s.system_control_address));
  FUZZ_CHECK(!s.has_system_control_address || s.system_control_address[0] == '0');
  return 0;
}
