/*
 * Turns the text options of a search into the number and pointer members of the library's search
 * records. ChannelSelection comes first, because both fill functions store a pointer to its
 * result, next to pointers to the request's times. An event kind is looked up in the name table,
 * and its position there picks the record member to set. Grid and areas are split and parsed into
 * whole numbers. The fill functions return an empty text on success, else the words to show the
 * user.
 */
#include "tools/search_request.h"

#include <algorithm>
#include <charconv>
#include <sstream>

#include "kivara/kivara_values.h"

namespace tarn::tool {
namespace {

constexpr int kMaxChannels = static_cast<int>(kivara::kMaxChannels);

// The whole text must be one decimal number: "12x" is refused because parsing stops before the
// end, and so are an empty text, a leading space or plus sign, and a value too large for long.
// After a refusal *value may still have changed.
bool ToLong(const std::string& text, long* value) {
  const char* end = text.data() + text.size();
  auto [ptr, ec] = std::from_chars(text.data(), end, *value);
  return ec == std::errc() && ptr == end && !text.empty();
}

std::vector<std::string> Split(const std::string& text, char separator) {
  std::vector<std::string> parts;
  std::string part;
  std::istringstream in(text);
  while (std::getline(in, part, separator)) parts.push_back(part);
  // getline gives no part for what follows a final separator. This adds the empty one, so "1,3,"
  // has three parts and the last is refused as a number instead of being ignored.
  if (!text.empty() && text.back() == separator) parts.emplace_back();
  return parts;
}

// The record member of each kind name, by position in SearchKindNames.
long* KindMember(KivaraSearchCtlInfo& i, std::size_t n) {
  // Must stay in the order of SearchKindNames: "vmd" is at position 8 in both. The position is not
  // checked, so a kind added to one list has to be added to the other.
  long* members[] = {&i.lManual, &i.lSchedule, &i.lEmergency, &i.lTrm,    &i.lCom,
                     &i.lCamAlm, &i.lSdBackup, &i.lVideoLoss, &i.lVmd,    &i.lIntruder,
                     &i.lTairyu, &i.lRemove,   &i.lSceneChg,  &i.lCamTrm, &i.lVector};
  return members[n];
}

// Every kind the family searches for. Cobalt recorders search either the
// event kinds or the SD backups; the default is the event kinds.
std::vector<std::string> DefaultKinds(long device_type) {
  switch (device_type) {
    case kivara::device_type::kBrisk:
      return {"manual", "schedule", "emergency", "trm", "com", "camalm", "vmd", "videoloss"};
    case kivara::device_type::kCobalt:
      return {"manual", "schedule", "emergency", "trm", "com", "camalm"};
    // Leaves out only sdbackup, which is searched for when the request names it.
    default:
      return {"manual", "schedule", "emergency", "trm",    "com",      "camalm", "videoloss",
              "vmd",    "intruder", "tairyu",    "remove", "scenechg", "camtrm", "vector"};
  }
}

}  // namespace

std::string ChannelSelection(const std::string& channels, std::string* problem) {
  if (channels == "all") return std::string(kMaxChannels, '1');
  std::string selection(kMaxChannels, '0');
  const std::string usage = "channels are \"all\" or numbers and ranges from 1 to 64, e.g. 1,3,5-8";
  for (const std::string& part : Split(channels, ',')) {
    const std::vector<std::string> range = Split(part, '-');
    long first = 0;
    long last = 0;
    // A single number is a range of one; the comma expression copies first to last and yields
    // true.
    const bool ok = (range.size() == 1 && ToLong(range[0], &first) && (last = first, true)) ||
                    (range.size() == 2 && ToLong(range[0], &first) && ToLong(range[1], &last));
    // These bounds keep the index ch - 1 below inside the selection.
    if (!ok || first < 1 || last > kMaxChannels || first > last) {
      *problem = usage;
      return {};
    }
    // "1,3,5-8" sets positions 0, 2 and 4 to 7, which gives "10101111" once the tail is cut.
    // Overlapping ranges do no harm.
    for (long ch = first; ch <= last; ++ch) selection[static_cast<std::size_t>(ch - 1)] = '1';
  }
  // Only as long as the last selected channel.
  selection.erase(selection.find_last_of('1') + 1);
  return selection;
}

const std::vector<std::string>& SearchKindNames() {
  static const std::vector<std::string> kNames = {"manual", "schedule", "emergency", "trm",    "com",
                                                  "camalm", "sdbackup", "videoloss", "vmd",    "intruder",
                                                  "tairyu", "remove",   "scenechg",  "camtrm", "vector"};
  return kNames;
}

std::string FillEventSearch(const SearchRequest& request, long device_type, const std::string& selection,
                            KivaraSearchCtlInfo* info) {
  *info = KivaraSearchCtlInfo{};
  // The record holds bare pointers, so request and selection must stay alive and unchanged for as
  // long as it is used.
  info->pszCamera = selection.c_str();
  info->pszStartTime = request.from.c_str();
  info->pszEndTime = request.to.c_str();
  const std::vector<std::string> kinds = request.kinds.empty() ? DefaultKinds(device_type) : request.kinds;
  const std::vector<std::string>& names = SearchKindNames();
  for (const std::string& kind : kinds) {
    const auto it = std::find(names.begin(), names.end(), kind);
    if (it == names.end()) {
      std::string all;
      for (const std::string& name : names) all += (all.empty() ? "" : ", ") + name;
      return "unknown event kind; the kinds are " + all;
    }
    *KindMember(*info, static_cast<std::size_t>(it - names.begin())) = 1;
  }
  return {};
}

std::string FillVmdSearch(const SearchRequest& request, const std::string& selection, KivaraVMDSearchCtlInfo* info) {
  *info = KivaraVMDSearchCtlInfo{};
  info->pszCamera = selection.c_str();
  info->pszStartTime = request.from.c_str();
  info->pszEndTime = request.to.c_str();
  info->lMask = request.mask;
  const std::vector<std::string> grid = Split(request.grid, 'x');
  if (grid.size() != 2 || !ToLong(grid[0], &info->lHSize) || !ToLong(grid[1], &info->lVSize)) {
    return "the grid is <width>x<height>, e.g. 640x480";
  }
  if (request.areas.size() > static_cast<std::size_t>(kivara::search::kMaxVmdAreas)) return "at most four areas";
  // One row per area, in the order of values below: sensitivity, start H and V, end H and V.
  long* areas[4][5] = {
      {&info->lSensitive1, &info->lStartH1, &info->lStartV1, &info->lEndH1, &info->lEndV1},
      {&info->lSensitive2, &info->lStartH2, &info->lStartV2, &info->lEndH2, &info->lEndV2},
      {&info->lSensitive3, &info->lStartH3, &info->lStartV3, &info->lEndH3, &info->lEndV3},
      {&info->lSensitive4, &info->lStartH4, &info->lStartV4, &info->lEndH4, &info->lEndV4},
  };
  // Without an area, the whole picture.
  const std::vector<std::string> given =
      request.areas.empty()
          ? std::vector<std::string>{"0,0," + std::to_string(info->lHSize) + "," + std::to_string(info->lVSize)}
          : request.areas;
  for (std::size_t n = 0; n < given.size(); ++n) {
    const std::vector<std::string> v = Split(given[n], ',');
    if (v.size() != 4 && v.size() != 5) return "an area is x1,y1,x2,y2 or x1,y1,x2,y2,sensitivity";
    // Sensitivity comes last in the text but first here, so "10,20,300,200,5" becomes {5, 10, 20,
    // 300, 200}; with four numbers the 2 stays.
    long values[5] = {2, 0, 0, 0, 0};
    for (std::size_t k = 0; k < v.size(); ++k) {
      if (!ToLong(v[k], &values[k == 4 ? 0 : k + 1])) return "an area holds whole numbers";
    }
    for (int k = 0; k < 5; ++k) *areas[n][k] = values[k];
  }
  return {};
}

}  // namespace tarn::tool
