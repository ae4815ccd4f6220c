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

// The ten summer-time periods, unprogrammed: every value "--".
std::string SummerTimePeriods() {
  static constexpr const char* kKeys[] = {"ON_YY",  "ON_MM",  "ON_DD",  "ON_H",  "ON_M",
                                          "OFF_YY", "OFF_MM", "OFF_DD", "OFF_H", "OFF_M"};
  std::string lines;
  for (int period = 1; period <= kSummerTimePeriods; ++period) {
    for (const char* key : kKeys) lines += Line(key + std::to_string(period), "--");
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
  body += SummerTimePeriods();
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
