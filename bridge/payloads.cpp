/*
 * Turns device states and events into the JSON text of one message each, with no state shared
 * between calls. Status numbers go out beside the flag or name derived from them, so a value
 * without a name still reaches the subscriber. Texts handed in by the caller pass through JsonText
 * before they enter an object, and Dump makes the final string. Payloads without a UtcTimestamp
 * depend on their arguments alone, which lets Outbox::Retain recognise a repeat.
 */
#include "bridge/payloads.h"

#include <chrono>
#include <cstdio>
#include <ctime>

#include "bridge/bridge_config.h"
#include "kivara/kivara_values.h"

namespace tarn::bridge {

std::string UtcTimestamp() {
  const auto now = std::chrono::system_clock::now();
  const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
  // Taken from the same now as the seconds, so both parts describe one instant: 1700000000600 ms
  // leaves 600 here.
  const auto millis = std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
  std::tm utc{};
  gmtime_r(&seconds, &utc);
  char text[64];
  std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", utc.tm_year + 1900, utc.tm_mon + 1,
                utc.tm_mday, utc.tm_hour, utc.tm_min, utc.tm_sec, static_cast<int>(millis));
  return text;
}

const char* OperationStatusName(long status) {
  switch (status) {
    case kivara::operation_status::kNone:
      return "off";
    case kivara::operation_status::kAutoTrack:
      return "auto_track";
    case kivara::operation_status::kAutoPan:
      return "auto_pan";
    case kivara::operation_status::kPresetSequence:
      return "preset_sequence";
    case kivara::operation_status::kAutoSort:
      return "auto_sort";
    case kivara::operation_status::kPatrol:
      return "patrol";
    // A status outside the list gets this name; OperationPayload still sends its number.
    default:
      return "unknown";
  }
}

std::string AvailabilityPayload(bool online, std::string_view reason, long code) {
  Json j = Json::object();
  j["state"] = online ? "online" : "offline";
  // An empty reason and a zero code are left out, so AvailabilityPayload(true) holds just the
  // state and the time.
  if (!reason.empty()) j["reason"] = JsonText(reason);
  if (code != 0) j["code"] = code;
  // The time makes nearly every call's text different, so Outbox::Retain would take a repeated
  // state for a change.
  j["time"] = UtcTimestamp();
  return Dump(j);
}

std::string InfoPayload(std::string_view name, std::string_view bridge_id, long family, const std::string& host, long port, const DeviceFacts& facts,
                        const std::vector<long>& channels) {
  // Stays an empty array when the device reported no cameras, so the key is present either way.
  Json cameras = Json::array();
  for (const CameraEntry& c : facts.cameras) {
    cameras.push_back({{"channel", c.channel},
                       {"title", JsonText(c.title)},
                       {"model", JsonText(c.model)},
                       {"status", c.status},
                       {"status_text", CameraStatusName(c.status)}});
  }
  Json j = Json::object();
  j["name"] = JsonText(name);
  j["bridge"] = JsonText(bridge_id);
  j["family"] = FamilyName(family);
  j["host"] = JsonText(host);
  j["port"] = port;
  j["model"] = JsonText(facts.model_name);
  j["model_class"] = facts.model_class;
  j["version"] = JsonText(facts.version);
  j["mac"] = JsonText(facts.mac);
  j["channel_count"] = facts.channel_count;
  // The caller's own list, not checked against channel_count, which comes from the device facts.
  j["channels"] = channels;
  j["cameras"] = std::move(cameras);
  return Dump(j);
}

std::string AlarmPayload(long indication, long source, long message, std::string_view device_time) {
  Json j = Json::object();
  // Only kAlarm counts as active; any other indication gives false and can still be told apart by
  // its number.
  j["active"] = indication == kivara::alarm_indication::kAlarm;
  j["indication"] = indication;
  j["source"] = source;
  j["message"] = message;
  // Passed on as text, without conversion to UTC.
  j["device_time"] = JsonText(device_time);
  return Dump(j);
}

std::string ActivePayload(bool active) { return Dump(Json{{"active", active}}); }

std::string RecordingPayload(long status) {
  return Dump(Json{{"recording", status == kivara::recording::kRecording}, {"status", status}});
}

std::string DeviceRecordingPayload(const std::vector<long>& recording_channels) {
  // An empty list gives false and an empty array; channels 2 and 5 give true and [2,5].
  return Dump(Json{{"recording", !recording_channels.empty()}, {"channels", recording_channels}});
}

std::string CameraPayload(long status) {
  return Dump(Json{
      {"connected", status == kivara::camera_status::kConnected}, {"status", status}, {"meaning", CameraStatusName(status)}});
}

std::string OperationPayload(long status) { return Dump(Json{{"status", status}, {"mode", OperationStatusName(status)}}); }

std::string AuxPayload(bool on) { return Dump(Json{{"on", on}}); }

std::string ErrorPayload(long code, std::string_view text) {
  Json j = Json::object();
  j["code"] = code;
  // Both this and "function" are derived from code, which is sent whole as well.
  j["detail"] = kivara::error_detail(code);
  j["function"] = kivara::error_function(code);
  j["message"] = JsonText(text);
  j["time"] = UtcTimestamp();
  return Dump(j);
}

}  // namespace tarn::bridge
