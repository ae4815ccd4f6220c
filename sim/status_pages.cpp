#include <cstdio>
#include <string>

#include "platform/clock.h"
#include "sim/pages.h"

namespace tarn::sim {
namespace {

// KEY:value lines: the control address, play state and the alarm.
PageAnswer SdkStatus(const PageContext& ctx) {
  const AlarmState& alarm = ctx.state.alarm;
  return TextAnswer("SYSPSDADDR:" + ctx.id.control_address + "\r\n" +
                    "PLAYSTATUS:0\r\n"
                    "PLAYSPEED:0\r\n"
                    "ALARMSRC:" +
                    std::to_string(alarm.source) + "\r\n" + "ALARMMSG:" + std::to_string(alarm.message) + "\r\n" +
                    "ALARMIND:" + std::to_string(alarm.indication) + "\r\n");
}

std::string TwoDigits(int value) {
  char text[16];
  std::snprintf(text, sizeof text, "%02d", value % 100);
  return text;
}

// KEY=value lines: whole-device recording first (the first "REC" of the
// page), then every channel, then the device clock as year, month, day, hour,
// minute, second: the clock set on the device, else the computer's local time.
PageAnswer AsStatus(const PageContext& ctx) {
  const std::vector<bool>& rec = ctx.state.recording;
  bool any = false;
  for (int ch = 1; ch <= ctx.id.channel_count; ++ch) any = any || rec[ch];
  std::string body = std::string("REC=") + (any ? "1" : "0") + "\r\n";
  for (int ch = 1; ch <= ctx.id.channel_count; ++ch) {
    body += "REC_" + TwoDigits(ch) + "CH=" + (rec[ch] ? "1" : "0") + "\r\n";
  }
  LocalTime now = LocalNow();
  if (const std::optional<SimClock>& c = ctx.state.camera_setup.clock) {
    now = LocalTime{c->year, c->month, c->day, c->hour, c->minute, c->second};
  }
  body += "YY=" + TwoDigits(now.year) + "\r\n" + "MM=" + TwoDigits(now.month) + "\r\n" + "DD=" + TwoDigits(now.day) +
          "\r\n" + "HH=" + TwoDigits(now.hour) + "\r\n" + "MM=" + TwoDigits(now.minute) + "\r\n" +
          "SS=" + TwoDigits(now.second) + "\r\n";
  return TextAnswer(std::move(body));
}

}  // namespace

PageAnswer StatusPage(PageContext& ctx) {
  const std::string page = ctx.Param("HTML");
  if (page == "sdk_status.html") return SdkStatus(ctx);
  if (page == "as_status.html") return AsStatus(ctx);
  return NotFoundAnswer();
}

}  // namespace tarn::sim
