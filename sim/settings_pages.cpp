#include <cstdio>
#include <string>

#include "sim/pages.h"

namespace tarn::sim {
namespace {

constexpr int kSummerTimePeriods = 10;

std::string TwoDigitValue(int value) {
  char text[16];
  std::snprintf(text, sizeof text, "%02d", value % 100);
  return text;
}

std::string Line(const std::string& key, const std::string& value) { return key + "=" + value + "\r\n"; }

std::string QuotedLine(const std::string& key, const std::string& value) { return key + "=\"" + value + "\"\r\n"; }

// The ten summer-time periods: two digits per value, "--" for a period's
// start or end that is not programmed.
std::string SummerTimePeriods(const DeviceSettings& settings) {
  static constexpr const char* kFields[] = {"YY", "MM", "DD", "H", "M"};
  std::string lines;
  for (int period = 1; period <= kSummerTimePeriods; ++period) {
    for (int side = 0; side < 2; ++side) {
      const std::string& moment = settings.summer_periods[period - 1][side];
      for (int f = 0; f < 5; ++f) {
        const std::string key = std::string(side == 0 ? "ON_" : "OFF_") + kFields[f] + std::to_string(period);
        lines += Line(key, moment.size() == 10 ? moment.substr(2 * f, 2) : "--");
      }
    }
  }
  return lines;
}

}  // namespace

// KEY=value lines between an "<HTML>" line and an "</HTML>" line.
PageAnswer ExtendedInfoPage(PageContext& ctx) {
  if (ctx.Param("FILE") != "1") return NotFoundAnswer();
  const DeviceSettings& settings = ctx.state.settings;
  std::string body = "<HTML>\r\n";
  body += Line("UNIT_MODEL", ctx.id.written_model);
  body += Line("CH_NUM", std::to_string(ctx.id.channel_count));
  body += Line("HDD_NUM", "2");
  body += Line("S_TIME", TwoDigitValue(settings.summer_time));
  body += Line("TMZ", TwoDigitValue(settings.time_zone_index));
  body += SummerTimePeriods(settings);
  body += "</HTML>\r\n";
  return HtmlAnswer(std::move(body));
}

// KEY="value" lines after a first line; the preset names as one list of
// quoted names inside the value's quotes.
PageAnswer SettingsPage(PageContext& ctx) {
  const DeviceSettings& settings = ctx.state.settings;
  std::string body = "SETDATA\r\n";
  body += QuotedLine("CAM_NAME", ctx.id.written_model);
  body += QuotedLine("STIME", std::to_string(settings.summer_time));
  body += QuotedLine("TIMEZONE", std::to_string(settings.time_zone_index));
  if (!settings.preset_names.empty()) {
    std::string list;
    for (const std::string& name : settings.preset_names) {
      if (!list.empty()) list += ",";
      list += "\"" + name + "\"";
    }
    body += QuotedLine("PREPOSINAME", list);
  }
  return TextAnswer(std::move(body));
}

}  // namespace tarn::sim
