/*
 * Checks the conditions of a search before it is started and reduces the outcome to one number: 0
 * when they are acceptable, otherwise the code of the first test that fails. The event search and
 * the VMD search share the tests for channel selection, time span and callback, and each adds its
 * own between them. Because the first failure wins, the order of the tests decides which code a
 * caller sees when several conditions are bad. No state is kept between calls.
 */
#include "search/search_conditions.h"

#include <cstring>

#include "core/device_type.h"
#include "search/date_time_check.h"

namespace tarn {
namespace {

constexpr std::size_t kMaxCameraText = 64;
constexpr std::size_t kDateTimeLength = 19;

// Length of a text, looking no further than limit + 1 characters.
std::size_t BoundedLength(const char* text, std::size_t limit) { return strnlen(text, limit + 1); }

// How many "1" characters the first channel_count characters of the
// selection hold; characters beyond its end count as not "1".
int SelectedChannels(const char* camera, std::size_t length, int32_t channel_count) {
  int selected = 0;
  // The index is widened to a signed type, so a negative channel_count ends the loop at once
  // instead of being compared as a huge unsigned number. With "0101" and two channels the result
  // is 1, since the fourth character lies beyond the count.
  for (std::size_t i = 0; i < length && static_cast<int64_t>(i) < channel_count; ++i) {
    if (camera[i] == '1') ++selected;
  }
  return selected;
}

// 311 when the selection is missing, empty, over 64 characters or selects
// no channel; otherwise 0 with the number of selected channels.
uint32_t CheckCamera(const char* camera, int32_t channel_count, int* selected) {
  if (camera == nullptr) return 311;
  const std::size_t length = BoundedLength(camera, kMaxCameraText);
  // A text of 65 characters or more measures as 65, which is enough to refuse it without finding
  // its end.
  if (length < 1 || length > kMaxCameraText) return 311;
  *selected = SelectedChannels(camera, length, channel_count);
  return *selected == 0 ? 311 : 0;
}

// Presence and length of both texts, then format of both, order, and the
// upper limit of the end.
uint32_t CheckSpan(const char* start, const char* end) {
  // A 25-character text measures as 20 and is refused. The exact length also keeps an empty text,
  // which would pass the format check, from getting that far.
  if (start == nullptr || BoundedLength(start, kDateTimeLength) != kDateTimeLength) return 312;
  if (end == nullptr || BoundedLength(end, kDateTimeLength) != kDateTimeLength) return 313;
  if (!CheckDateTimeFormat(start) || !CheckDateTimeFormat(end)) return 653;
  // This relies on the format check above: the numbers are read by position and would be cut short
  // at a stray character.
  if (!CheckTimeOrder(start, end)) return 618;
  // Testing the end is enough, because the start is already known to be earlier. An end of
  // 2034/12/31 23:59:59 passes; one second later gives 619.
  if (!CheckUpperDateLimit(end, DateLimit::kSearch)) return 619;
  return 0;
}

uint32_t CheckAsync(int async, const IAppDeviceCB* callback) {
  if (async != 0 && async != 1) return 320;
  if (async == 1 && callback == nullptr) return 330;
  return 0;
}

bool IsFlag(long value) { return value == 0 || value == 1; }

// Only kinds that the device type supports count, so a Brisk search with nothing but lIntruder set
// is refused with 614.
bool AnyKindSelected(const KivaraSearchCtlInfo& i, int32_t device_type) {
  switch (device_type) {
    case kBrisk:
      return i.lManual || i.lSchedule || i.lEmergency || i.lTrm || i.lCom || i.lCamAlm || i.lVmd || i.lVideoLoss;
    case kCobalt:
      return SelectsCobaltEventKinds(i) || i.lSdBackup;
    default:  // Flint
      return SelectsCobaltEventKinds(i) || i.lVideoLoss || i.lVmd || i.lIntruder || i.lTairyu || i.lRemove ||
             i.lSceneChg || i.lCamTrm || i.lVector;
  }
}

}  // namespace

// The array order is part of the error reporting: CheckEventSearch derives its code from the
// index, so moving a member changes the code reported for it. A bad lTrm, at index 3, gives 317.
void SearchFlags(const KivaraSearchCtlInfo& i, long (&flags)[32]) {
  const long values[32] = {i.lManual,     i.lSchedule,   i.lEmergency,  i.lTrm,        i.lCom,        i.lCamAlm,
                           i.lSdBackup,   i.lVideoLoss,  i.lVmd,        i.lIntruder,   i.lTairyu,     i.lRemove,
                           i.lSceneChg,   i.lCamTrm,     i.lVector,     i.lReserved1,  i.lReserved2,  i.lReserved3,
                           i.lReserved4,  i.lReserved5,  i.lReserved6,  i.lReserved7,  i.lReserved8,  i.lReserved9,
                           i.lReserved10, i.lReserved11, i.lReserved12, i.lReserved13, i.lReserved14, i.lReserved15,
                           i.lReserved16, i.lReserved17};
  std::memcpy(flags, values, sizeof(values));
}

bool SelectsCobaltEventKinds(const KivaraSearchCtlInfo& i) {
  return i.lManual || i.lSchedule || i.lEmergency || i.lTrm || i.lCom || i.lCamAlm;
}

ConditionCheck CheckEventSearch(const KivaraSearchCtlInfo& info, int async, const IAppDeviceCB* callback,
                                bool has_container, const SearchTarget& target) {
  if (!IsRecorder(target.device_type)) return {604};
  int selected = 0;
  if (uint32_t d = CheckCamera(info.pszCamera, target.channel_count, &selected); d != 0) return {d};
  if (uint32_t d = CheckSpan(info.pszStartTime, info.pszEndTime); d != 0) return {d};
  long flags[32];
  SearchFlags(info, flags);
  for (int m = 0; m < 32; ++m) {
    // Members [4] to [8] name their position; every later one reports [9].
    if (!IsFlag(flags[m])) return {m < 5 ? 314u + static_cast<uint32_t>(m) : 319u};
  }
  if (uint32_t d = CheckAsync(async, callback); d != 0) return {d};
  if (!AnyKindSelected(info, target.device_type)) return {614};
  ConditionCheck result;
  // With lSdBackup alone on a Cobalt this stays false, and the backup is itself the selected kind.
  result.sd_backup_ignored = target.device_type == kCobalt && SelectsCobaltEventKinds(info) && info.lSdBackup;
  if (!has_container) result.detail = 340;
  return result;
}

// Area order matters here as well, since CheckVmdSearch adds the index to 315.
void VmdAreas(const KivaraVMDSearchCtlInfo& i, VmdArea (&areas)[4]) {
  areas[0] = {i.lSensitive1, i.lStartH1, i.lStartV1, i.lEndH1, i.lEndV1};
  areas[1] = {i.lSensitive2, i.lStartH2, i.lStartV2, i.lEndH2, i.lEndV2};
  areas[2] = {i.lSensitive3, i.lStartH3, i.lStartV3, i.lEndH3, i.lEndV3};
  areas[3] = {i.lSensitive4, i.lStartH4, i.lStartV4, i.lEndH4, i.lEndV4};
}

bool CobaltHasVmdTemplate(int32_t model_id) {
  return model_id == 7 || model_id == 8 || model_id == 12 || model_id == 13;
}

uint32_t CheckVmdSearch(const KivaraVMDSearchCtlInfo& info, int async, const IAppDeviceCB* callback, bool has_container,
                        const SearchTarget& target) {
  // A Cobalt model without a start template is refused here too, before
  // any request: the device would be sent nothing it understands.
  const bool family_ok = target.device_type == kBrisk || target.device_type == kFlint ||
                         (target.device_type == kCobalt && CobaltHasVmdTemplate(target.model_id));
  if (!family_ok) return 604;
  int selected = 0;
  if (uint32_t d = CheckCamera(info.pszCamera, target.channel_count, &selected); d != 0) return d;
  // CheckCamera has already refused zero channels, so exactly one remains after this test.
  if (selected > 1) return 646;
  if (uint32_t d = CheckSpan(info.pszStartTime, info.pszEndTime); d != 0) return d;
  if (info.lMask < 0 || info.lMask > 3) return 314;
  VmdArea areas[4];
  VmdAreas(info, areas);
  for (int n = 0; n < 4; ++n) {
    // The edges are checked for areas that are off as well.
    const VmdArea& a = areas[n];
    // Start edges need no upper test, as start <= end <= size bounds them. With lHSize 10, a
    // second area ending at 12 gives 316, while an area of all zeros passes for any size that is
    // not negative.
    const bool ok = a.sensitivity >= 0 && a.sensitivity <= 3 && a.start_h >= 0 && a.start_v >= 0 &&
                    a.end_h >= a.start_h && a.end_v >= a.start_v && info.lHSize >= a.end_h && info.lVSize >= a.end_v;
    if (!ok) return 315u + static_cast<uint32_t>(n);
  }
  if (uint32_t d = CheckAsync(async, callback); d != 0) return d;
  return has_container ? 0 : 340;
}

}  // namespace tarn
