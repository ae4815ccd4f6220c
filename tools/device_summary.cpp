#include "tools/device_summary.h"

#include <iomanip>
#include <ostream>

#include "kivara/kivara_values.h"
#include "tools/device_text.h"
#include "tools/failure.h"
#include "tools/json.h"

namespace tarn::tool {
namespace {

constexpr int kMaxChannels = 64;
constexpr long kMaskParameterError = 310;

}  // namespace

bool ReadConnectedCameras(CKivara& device, std::vector<CameraEntry>* cameras) {
  // The channel count of a device is not public, but the query refuses a
  // mask that selects a channel beyond it (error 310). Every device has 64,
  // 32, 16, 9, 4 or 1 channels, so the first of these counts whose full mask
  // is accepted is the device's own.
  for (const int count : {64, 32, 16, 9, 4, 1}) {
    KivaraConnectedCamInfo records[kMaxChannels] = {};
    const std::string mask(static_cast<std::size_t>(count), '1');
    if (device.GetConnectedCamInfo(mask.c_str(), records) != 0) {
      if (LastErrorOf(device).detail() == kMaskParameterError && count > 1) continue;
      return false;
    }
    // Records are written one after another; the library leaves the rest as
    // they were (all zero), and a written record has a channel from 1. Some
    // devices fill none at all.
    cameras->clear();
    for (const KivaraConnectedCamInfo& record : records) {
      if (record.lChannel < 1) break;
      cameras->push_back(
          CameraEntry{record.lChannel, FieldText(record.CamTitle), FieldText(record.CamModel), record.lStatus});
    }
    return true;
  }
  return false;
}

bool ReadDeviceSummary(CKivara& device, DeviceSummary* summary, std::string* failed_call) {
  KivaraDeviceInfo info{};
  if (device.GetDeviceInfo(&info) != 0) {
    *failed_call = "GetDeviceInfo";
    return false;
  }
  summary->mac = FieldText(info.MacAddress);
  summary->version = FieldText(info.Version);
  summary->model_class = info.ModelClass;
  summary->model_name = FieldText(info.ModelName);

  char uid[32] = {};
  if (device.GetUID(uid, sizeof(uid)) != 0) {
    *failed_call = "GetUID";
    return false;
  }
  summary->uid = FieldText(uid);

  if (!ReadConnectedCameras(device, &summary->cameras)) {
    *failed_call = "GetConnectedCamInfo";
    return false;
  }
  return true;
}

void PrintSummary(const DeviceSummary& s, std::ostream& out) {
  out << "MAC address:  " << Printable(s.mac) << "\n"
      << "Version:      " << Printable(s.version) << "\n"
      << "Model class:  " << s.model_class << "\n"
      << "Model name:   " << Printable(s.model_name) << "\n"
      << "UID:          " << Printable(s.uid) << "\n";
  if (s.cameras.empty()) {
    out << "Cameras:      none reported\n";
    return;
  }
  out << "Cameras:\n";
  const auto row = [&out](const std::string& channel, const std::string& status, const std::string& model,
                          const std::string& title) {
    out << "  " << std::left << std::setw(4) << channel << ' ' << std::setw(14) << status << ' ' << std::setw(16)
        << model << ' ' << title << "\n";
  };
  row("CH", "STATUS", "MODEL", "TITLE");
  for (const CameraEntry& camera : s.cameras) {
    row(std::to_string(camera.channel), CameraStatusName(camera.status), Printable(camera.model),
        Printable(camera.title));
  }
  out << std::right;
}

Json SummaryJson(const DeviceSummary& s) {
  Json cameras = Json::array();
  for (const CameraEntry& camera : s.cameras) {
    cameras.push_back({{"channel", camera.channel},
                       {"title", JsonText(camera.title)},
                       {"model", JsonText(camera.model)},
                       {"status", camera.status},
                       {"status_text", CameraStatusName(camera.status)}});
  }
  return {{"mac", JsonText(s.mac)},       {"version", JsonText(s.version)},
          {"model_class", s.model_class}, {"model_name", JsonText(s.model_name)},
          {"uid", JsonText(s.uid)},       {"cameras", std::move(cameras)}};
}

}  // namespace tarn::tool
