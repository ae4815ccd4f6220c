#include <string>

#include "sim/pages.h"

namespace tarn::sim {
namespace {

// The alarm message that a trigger raises; the numbers are the device's own.
constexpr int kTriggerAlarmMessage = 2;

bool HasAlarmTrigger(Family family) { return family == Family::kCobalt || family == Family::kFlint; }

// Model classes that start and stop recording per channel.
bool RecordsPerChannel(int32_t model_class) { return model_class == 7 || model_class == 8; }

}  // namespace

// CMD=RESET clears the alarm; CMD=<channel> raises a trigger alarm from that
// channel on the recorders that have triggers.
PageAnswer AlarmPage(PageContext& ctx) {
  const std::string cmd = ctx.Param("CMD");
  if (cmd == "RESET") {
    ctx.state.alarm = AlarmState{};
    LogAlarmReset(ctx.state.logs);
    return DoneAnswer();
  }
  const std::optional<int> channel = ctx.IntParam("CMD", ctx.id.channel_count);
  if (!HasAlarmTrigger(ctx.id.family) || !channel || *channel == 0) return BadRequestAnswer();
  ctx.state.alarm = AlarmState{*channel, kTriggerAlarmMessage, 1};
  LogAlarm(ctx.state.logs, *channel);
  return DoneAnswer();
}

PageAnswer AlarmResetPage(PageContext& ctx) {
  if (ctx.Param("display") != "suspend") return BadRequestAnswer();
  ctx.state.alarm = AlarmState{};
  return DoneAnswer();
}

// REC=ON|OFF for the whole device, or with CAM=<channel> for one channel on
// the models that record per channel.
PageAnswer RecordPage(PageContext& ctx) {
  const std::string rec = ctx.Param("REC");
  if (rec != "ON" && rec != "OFF") return BadRequestAnswer();
  const bool on = rec == "ON";
  std::vector<bool>& recording = ctx.state.recording;
  if (!ctx.request.HasQueryKey("CAM")) {
    for (int ch = 1; ch <= ctx.id.channel_count; ++ch) recording[ch] = on;
    LogRecording(ctx.state.logs, 0, on);
    return DoneAnswer();
  }
  const std::optional<int> channel = ctx.IntParam("CAM", ctx.id.channel_count);
  if (!RecordsPerChannel(ctx.id.model_class) || !channel || *channel == 0) {
    return BadRequestAnswer();
  }
  recording[*channel] = on;
  LogRecording(ctx.state.logs, *channel, on);
  return DoneAnswer();
}

}  // namespace tarn::sim
