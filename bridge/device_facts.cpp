#include "bridge/device_facts.h"

#include <cstring>

#include "kivara/kivara_values.h"

namespace tarn::bridge {
namespace {

constexpr long kMaskParameterError = 310;

// The model classes of the 64-channel recorders, which record per channel.
constexpr long kPerChannelRecordingClasses[] = {7, 8};

}  // namespace

std::string FieldText(const char* field, std::size_t size) { return std::string(field, strnlen(field, size)); }

bool RecordsPerChannel(long model_class) {
  for (long c : kPerChannelRecordingClasses) {
    if (c == model_class) return true;
  }
  return false;
}

bool ReadDeviceFacts(CKivara& device, DeviceFacts* facts, std::string* failed_call) {
  KivaraDeviceInfo info{};
  if (device.GetDeviceInfo(&info) != 0) {
    *failed_call = "GetDeviceInfo";
    return false;
  }
  facts->mac = FieldText(info.MacAddress, sizeof info.MacAddress);
  facts->version = FieldText(info.Version, sizeof info.Version);
  facts->model_name = FieldText(info.ModelName, sizeof info.ModelName);
  facts->model_class = info.ModelClass;

  // The channel count is not public, but the query refuses, before any
  // request, a mask that selects a channel beyond the device's (error 310).
  // Every device has 64, 32, 16, 9, 4 or 1 channels, so the first of these
  // counts whose whole mask is taken is the device's own.
  for (const long count : {64L, 32L, 16L, 9L, 4L, 1L}) {
    KivaraConnectedCamInfo records[kivara::kMaxChannels] = {};
    const std::string mask(static_cast<std::size_t>(count), '1');
    if (device.GetConnectedCamInfo(mask.c_str(), records) != 0) {
      long code = 0;
      device.GetLastError(&code, nullptr, 0);
      if (kivara::error_detail(code) == kMaskParameterError && count > 1) continue;
      *failed_call = "GetConnectedCamInfo";
      return false;
    }
    facts->channel_count = count;
    facts->cameras.clear();
    // Records are written one after the other; a written one has a channel
    // from 1. Some devices fill none.
    for (const KivaraConnectedCamInfo& r : records) {
      if (r.lChannel < 1) break;
      facts->cameras.push_back(CameraEntry{r.lChannel, FieldText(r.CamTitle, sizeof r.CamTitle),
                                           FieldText(r.CamModel, sizeof r.CamModel), r.lStatus});
    }
    return true;
  }
  *failed_call = "GetConnectedCamInfo";
  return false;
}

}  // namespace tarn::bridge
