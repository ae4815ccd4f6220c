// What `kivara info` shows of a logged-in device: its identification, its
// session identifier and the cameras on its channels.
#ifndef TARN_TOOLS_DEVICE_SUMMARY_H_
#define TARN_TOOLS_DEVICE_SUMMARY_H_

#include <iosfwd>
#include <string>
#include <vector>

#include "kivara/kivara.h"
#include "common/value_names.h"
#include "tools/json.h"

namespace tarn::tool {

struct CameraEntry {
  long channel = 0;
  std::string title;
  std::string model;
  long status = 0;  // 0 no camera, 1 connected, 2 not connected
};

struct DeviceSummary {
  std::string mac;
  std::string version;
  long model_class = 0;
  std::string model_name;
  std::string uid;
  std::vector<CameraEntry> cameras;
};

// Reads the connected cameras of every channel. On failure returns false with
// the failed call's error in the device's last error.
bool ReadConnectedCameras(CKivara& device, std::vector<CameraEntry>* cameras);

// GetDeviceInfo, GetUID and the cameras. On failure returns false and names
// the failed call in *failed_call.
bool ReadDeviceSummary(CKivara& device, DeviceSummary* summary, std::string* failed_call);

using common::CameraStatusName;

// A readable block: device lines, then a table of the cameras.
void PrintSummary(const DeviceSummary& summary, std::ostream& out);
// One JSON object.
Json SummaryJson(const DeviceSummary& summary);

}  // namespace tarn::tool

#endif  // TARN_TOOLS_DEVICE_SUMMARY_H_
