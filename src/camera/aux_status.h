// The state of a camera's or encoder's auxiliary output, as its information
// page writes it after "sAUX=".
#ifndef TARN_CAMERA_AUX_STATUS_H_
#define TARN_CAMERA_AUX_STATUS_H_

#include <cstdint>
#include <string_view>

namespace tarn {

enum AuxStatus : int32_t { kAuxClose = 0, kAuxOpen = 1, kAuxOff = 2, kAuxUnknown = 3 };

// The text from after the first "sAUX=" up to the next CR LF, classified:
// containing "close" 0, else "open" 1, else "off" 2; any other text, no key
// or no line end 3. The whole value is classified, however long: the state
// words are searched in it, nothing is copied.
AuxStatus ClassifyAuxStatus(std::string_view body);

}  // namespace tarn

#endif  // TARN_CAMERA_AUX_STATUS_H_
