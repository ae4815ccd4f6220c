#include "sim/web_state.h"

#include <cmath>
#include <nlohmann/json.hpp>

#include "sim/fault_console.h"
#include "sim/ptz_model.h"

namespace tarn::sim {
namespace {

using Json = nlohmann::json;

const char* ReachName(SimDevice::Reach reach) {
  switch (reach) {
    case SimDevice::Reach::kUp:
      return "up";
    case SimDevice::Reach::kDown:
      return "down";
    case SimDevice::Reach::kRebooting:
      return "rebooting";
  }
  return "up";
}

const char* CameraName(const CameraSlot& slot) {
  if (!slot.present) return "none";
  return slot.connected ? "connected" : "not connected";
}

bool Moving(const PtzAxes& speed) { return speed.pan != 0 || speed.tilt != 0 || speed.zoom != 0 || speed.focus != 0; }

// The continuous movement's units (a speed value held for a second) drawn
// as tenths of a degree: one unit of speed turns a degree a second.
constexpr double kTenthsPerUnit = 10;

// Where a channel's camera points, pan and tilt in tenths of a degree: a
// camera adds the movement since to the absolute position it was last sent
// to; the others know only the movement, from a zoom of 10 (wide).
Json Pointing(const DeviceState& state, Family family, int channel, int64_t now_ms) {
  const PtzChannel& c = state.ptz.channels[channel];
  const PtzAxes moved = PositionAt(c, now_ms);
  CameraPositionState base;
  if (family == Family::kCamera) base = state.camera_setup.position;
  return Json{{"pan", std::lround(base.pan + moved.pan * kTenthsPerUnit)},
              {"tilt", std::lround(base.tilt + moved.tilt * kTenthsPerUnit)},
              {"zoom", std::lround(base.zoom + moved.zoom)},
              {"focus", std::lround(base.focus + moved.focus)},
              {"moving", Moving(c.speed)},
              {"mode", c.mode},
              {"preset", c.last_preset}};
}

Json DeviceJson(int number, const SimDevice& device, int64_t now_ms) {
  const DeviceIdentity& id = device.model().identity();
  const DeviceState state = device.model().State();
  const bool recorder = IsRecorder(id.family);
  Json channels = Json::array();
  for (int ch = 1; ch <= id.channel_count; ++ch) {
    Json channel = Pointing(state, id.family, ch, now_ms);
    channel["channel"] = ch;
    if (recorder) channel["recording"] = static_cast<bool>(state.recording[ch]);
    if (id.family == Family::kCobalt) {
      const CameraSlot& slot = state.cameras[ch];
      channel["camera"] = CameraName(slot);
      channel["camera_model"] = slot.model;
      channel["title"] = slot.title;
    }
    channels.push_back(std::move(channel));
  }
  return Json{
      {"number", number},
      {"family", FamilyName(id.family)},
      {"model", id.written_model},
      {"address", device.address()},
      {"port", device.port()},
      {"recorder", recorder},
      {"reach", ReachName(device.reach())},
      {"behaviour", DescribeFaults(device)},
      {"sessions", recorder ? static_cast<int64_t>(device.model().ValidSessionCount()) : 0},
      {"alarm",
       Json{{"source", state.alarm.source}, {"message", state.alarm.message}, {"indication", state.alarm.indication}}},
      {"channels", std::move(channels)}};
}

}  // namespace

std::string WebStateJson(const std::vector<SimDevice*>& devices, const ScenarioRunner* runner) {
  const int64_t now = PtzNowMs();
  Json doc{{"devices", Json::array()}, {"scenario", Json::array()}};
  for (std::size_t i = 0; i < devices.size(); ++i) {
    doc["devices"].push_back(DeviceJson(static_cast<int>(i) + 1, *devices[i], now));
  }
  if (runner != nullptr) {
    for (const ScenarioRunner::StepView& step : runner->Progress()) {
      doc["scenario"].push_back(
          Json{{"at", step.at}, {"text", step.text}, {"state", step.state}, {"detail", step.detail}});
    }
  }
  // Texts from clients (a request target) may hold any bytes; they are
  // replaced rather than failing the whole view.
  return doc.dump(-1, ' ', false, Json::error_handler_t::replace);
}

std::string FeedJson(const std::vector<FeedEntry>& entries) {
  Json list = Json::array();
  for (const FeedEntry& e : entries) {
    list.push_back(
        Json{{"n", e.number}, {"device", e.device}, {"time", e.time}, {"method", e.method}, {"target", e.target}});
  }
  return list.dump(-1, ' ', false, Json::error_handler_t::replace);
}

}  // namespace tarn::sim
