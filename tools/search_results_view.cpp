#include "tools/search_results_view.h"

#include <cstdio>
#include <string>

#include "tools/device_text.h"
#include "tools/tool_output.h"

namespace tarn::tool {
namespace {

// "m:ss" of a signed duration.
std::string Duration(long seconds) {
  const long magnitude = seconds < 0 ? -seconds : seconds;
  char text[32];
  std::snprintf(text, sizeof(text), "%s%ld:%02ld", seconds < 0 ? "-" : "", magnitude / 60, magnitude % 60);
  return text;
}

}  // namespace

// The members of a record, as the recorders fill their item lines: lField2
// the channel, szField3 the event kind's code, lField6 the recorder's number
// of the event, lField9 the motion area that matched (0 for an event
// search); the times are the recorder's local times as it sends them.
void PrintSearchResults(CKivaraSearchResultEx& result, bool vmd, bool cancelled, double seconds) {
  const long count = result.GetListCount();
  Json items = Json::array();
  std::string table;
  char line[200];
  std::snprintf(line, sizeof(line), "%5s  %-19s  %-19s  %8s  %7s  %-7s  %10s  %4s\n", "#", "start", "end", "duration",
                "channel", "kind", "event", "area");
  table += line;
  for (long i = 1; i <= count; ++i) {
    KivaraSearchResultEx r;
    if (result.GetResult(i, &r) != 0) break;
    const std::string start = FieldText(r.szStartTime);
    const std::string end = FieldText(r.szEndTime);
    const std::string kind = FieldText(r.szField3);
    items.push_back({{"start", JsonText(start)},
                     {"end", JsonText(end)},
                     {"duration", r.lDuration},
                     {"channel", r.lField2},
                     {"kind", JsonText(kind)},
                     {"event", r.lField6},
                     {"area", r.lField9}});
    std::snprintf(line, sizeof(line), "%5ld  %-19s  %-19s  %8s  %7ld  %-7s  %10ld  %4ld\n", i, Printable(start).c_str(),
                  Printable(end).c_str(), Duration(r.lDuration).c_str(), r.lField2, Printable(kind).c_str(), r.lField6,
                  r.lField9);
    table += line;
  }
  char summary[160];
  std::snprintf(summary, sizeof(summary), "%s%s: %ld result%s in %.1f s\n", vmd ? "motion search" : "event search",
                cancelled ? " cancelled" : "", count, count == 1 ? "" : "s", seconds);
  PrintResult({{"search", vmd ? "vmd" : "event"}, {"cancelled", cancelled}, {"count", count}, {"results", items}},
              (count > 0 ? table : std::string()) + summary);
}

}  // namespace tarn::tool
