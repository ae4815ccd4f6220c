// The JSON payloads of the bridge's topics (docs/bridge.md lists them).
// Texts that come from a device are single-byte and not necessarily UTF-8:
// each byte from 0x80 up is taken as the Latin-1 character of that number,
// and every payload is plain ASCII.
#ifndef TARN_BRIDGE_PAYLOADS_H_
#define TARN_BRIDGE_PAYLOADS_H_

#include <string>
#include <string_view>
#include <vector>

#include "common/device_json.h"
#include "common/value_names.h"

namespace tarn::bridge {

using common::Json;
using common::JsonText;
inline std::string Dump(const Json& value) { return common::DumpJson(value); }
// "2026-12-22T17:26:49.600Z": now, in UTC.
std::string UtcTimestamp();

// A camera of a recorder channel, or a camera's or encoder's own, as
// GetConnectedCamInfo reads it.
struct CameraEntry {
  long channel = 0;
  std::string title;
  std::string model;
  long status = 0;
};

// What the bridge learns of a device at login.
struct DeviceFacts {
  std::string mac;
  std::string version;
  std::string model_name;
  long model_class = 0;
  long channel_count = 1;
  std::vector<CameraEntry> cameras;
  bool operator==(const DeviceFacts&) const = default;
};

// {"state":"online"} or {"state":"offline","reason":...,"code":...}.
std::string AvailabilityPayload(bool online, std::string_view reason = {}, long code = 0);
std::string InfoPayload(std::string_view name, std::string_view bridge_id, long family, const std::string& host, long port, const DeviceFacts& facts,
                        const std::vector<long>& channels);
std::string AlarmPayload(long indication, long source, long message, std::string_view device_time);
std::string ActivePayload(bool active);
std::string RecordingPayload(long status);
// The whole recorder: recording when any channel records.
std::string DeviceRecordingPayload(const std::vector<long>& recording_channels);
std::string CameraPayload(long status);
std::string OperationPayload(long status);
std::string AuxPayload(bool on);
std::string ErrorPayload(long code, std::string_view text);

// The name of a camera connection status, and of an operation status (the
// automatic mode that runs).
using common::CameraStatusName;
const char* OperationStatusName(long status);

}  // namespace tarn::bridge

#endif  // TARN_BRIDGE_PAYLOADS_H_
