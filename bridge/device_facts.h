// What the bridge reads of a device right after each login, through the
// public API only: identity, channel count and the cameras of its channels.
#ifndef TARN_BRIDGE_DEVICE_FACTS_H_
#define TARN_BRIDGE_DEVICE_FACTS_H_

#include <string>

#include "bridge/payloads.h"
#include "kivara/kivara.h"

namespace tarn::bridge {

// Fills facts from a logged-in device; false when a call failed (the
// device's last error says why; *failed_call names the call).
bool ReadDeviceFacts(CKivara& device, DeviceFacts* facts, std::string* failed_call);

// The text of a fixed-size record field, which the library may fill to its
// last byte without a terminating zero.
std::string FieldText(const char* field, std::size_t size);

// Recorders that start and stop recording channel by channel; the others
// record every channel together.
bool RecordsPerChannel(long model_class);

}  // namespace tarn::bridge

#endif  // TARN_BRIDGE_DEVICE_FACTS_H_
