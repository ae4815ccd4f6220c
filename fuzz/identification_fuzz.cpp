/*
 * Runs IdentifyFromPage on arbitrary page bytes under a device type from 0 to 5 and traps on an
 * unexpected detail code or a malformed identity.
 */
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "fuzz_check.h"
#include "identity/identification.h"

using namespace tarn;

// First byte: the configured DeviceType; the rest: the information page.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  const int32_t device_type = data[0] % 6;  // 5: outside the known families
  const std::string_view page(reinterpret_cast<const char*>(data + 1), size - 1);
  DeviceIdentity id;
  const IdentificationResult r = IdentifyFromPage(page, device_type, id);
  FUZZ_CHECK(r.detail == 0 || r.detail == 615 || r.detail == 639 || r.detail == 999);
  // Checked whatever the detail is: a failed identification must also leave terminated texts.
  FUZZ_CHECK(IsTerminated(id.mac_address));
  FUZZ_CHECK(IsTerminated(id.version));
  FUZZ_CHECK(IsTerminated(id.model_name));
  FUZZ_CHECK(id.wide_aspect == 0 || id.wide_aspect == 1);
  return 0;
}
