// Identification of a device from its information page (getinfo): MAC
// address, firmware version, model, family check and aspect ratio.
#ifndef TARN_IDENTITY_IDENTIFICATION_H_
#define TARN_IDENTITY_IDENTIFICATION_H_

#include <cstdint>
#include <string_view>

#include "identity/answer_text.h"

namespace tarn {

// The identification fields a session keeps (ChannelCount and the channel
// models are derived later, see model_table.h).
struct DeviceIdentity {
  char mac_address[20] = {};
  char version[16] = {};
  char model_name[16] = {};
  int32_t model_id = 999;
  int32_t model_class = 999;
  int32_t wide_aspect = 0;
};

struct IdentificationResult {
  // 0 on success; otherwise 639 (empty page) or 615 with stage {2, 2},
  // 999 with stage {2, 3}.
  int detail = 0;
  ErrorStage stage;
};

// Clears the texts and sets model_class to 0; model_id and wide_aspect keep
// their values until the page says otherwise.
void ClearIdentification(DeviceIdentity& identity);

// Reads the information page `page` of a device configured as `device_type`
// into `identity`, in this order: clear, MAC=, VERSION=, model, family check,
// ratio=. On failure `identity` keeps what was filled before it. An empty
// page gives 639 with nothing but the clearing done (during Login that is no
// failure; the caller decides).
IdentificationResult IdentifyFromPage(std::string_view page, int32_t device_type, DeviceIdentity& identity);

}  // namespace tarn

#endif  // TARN_IDENTITY_IDENTIFICATION_H_
