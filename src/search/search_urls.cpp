/*
 * Builds the request paths that a search run sends to the recorder. The two start functions turn
 * the stored conditions into a search.cgi query: they pick a template by device type, and for
 * motion detection also by model, then convert times, flags, masks and coordinates to the form
 * that template takes. The small path functions cover what follows the start: status polls,
 * paging, result pages and the clear request. Nothing here keeps state, and a device without a
 * template gets an empty path. Format fills templates by position, so a template and its argument
 * list must change together.
 */
#include "search/search_urls.h"

#include "core/device_request.h"
#include "core/device_type.h"
#include "platform/http_url.h"

namespace tarn {
namespace {

// This path, both page requests and the list status all name sdk_searchstat.html, and the run
// reads their answers with ReadSearchState. Only the result page names sdk_searchrslt.html, whose
// answer goes to ParseResultPage.
constexpr const char* kSearchStatusUrl =
    "/cgi-bin/search.cgi?PC=QT84&UID=%s&OPERATE=1&HTML=sdk_searchstat.html&TEMP=%ld";
constexpr const char* kFirstPageUrl =
    "/cgi-bin/list.cgi?PC=QT84&UID=%s&PAGE=TOP&OPERATE=1&HTML=sdk_searchstat.html&TEMP=%ld";
constexpr const char* kNextPageUrl =
    "/cgi-bin/list.cgi?PC=QT84&UID=%s&PAGE=PREV&OPERATE=1&HTML=sdk_searchstat.html&TEMP=%ld";
// Has the same target as the page requests but no PAGE parameter: it is polled after a page
// request answered that it is still running, so repeating it does not ask for another page.
constexpr const char* kListStatusUrl = "/cgi-bin/list.cgi?PC=QT84&UID=%s&OPERATE=1&HTML=sdk_searchstat.html&TEMP=%ld";
constexpr const char* kResultPageUrl = "/cgi-bin/list.cgi?PC=QT84&UID=%s&HTML=sdk_searchrslt.html&TEMP=%ld";
constexpr const char* kClearUrl = "/cgi-bin/search.cgi?UID=%s&KIND=CLEAR&TEMP=%ld";

constexpr const char* kBriskEventUrl =
    "/cgi-bin/search.cgi?UID=%s&KIND=EVENT&STARTTIME=%s&ENDTIME=%s&CAM=%s&EMERGENCY=%s&MANUAL=%s&SCHEDULE=%s&TRM=%s"
    "&COM=%s&VMD=%s&LOSS=%s&TEXT=%s&TEMP=%ld";
constexpr const char* kCobaltEventUrl =
    "/cgi-bin/search.cgi?UID=%s&BASECH=0&KIND=EVENT&STARTTIME=%s&ENDTIME=%s&CAM=%s&EMERGENCY=%s&MANUAL=%s"
    "&SCHEDULE=%s&TRM=%s&COM=%s&CAMALM=%s&TEXT=%s&TEMP=%ld";
// Carries SDBACKUP in place of the event kinds; the Cobalt event template has no SDBACKUP, so one
// request cannot select both.
constexpr const char* kCobaltBackupUrl =
    "/cgi-bin/search.cgi?UID=%s&BASECH=0&KIND=EVENT&STARTTIME=%s&ENDTIME=%s&CAM=%s&SDBACKUP=%s&TEMP=%ld";
constexpr const char* kFlintEventUrl =
    "/cgi-bin/search.cgi?UID=%s&BASECH=0&KIND=EVENT&STARTTIME=%s&ENDTIME=%s&CAM=%s&EMERGENCY=%s&MANUAL=%s"
    "&SCHEDULE=%s&TRM=%s&COM=%s&CAMALM=%s&VMD=%s&VIDEOLOSS=%s&INTRUDER=%s&TAIRYU=%s&REMOVE=%s&CAMTRM=%s&VECTOR=%s"
    "&SCENECHG=%s&TEXT=%s&TEMP=%ld";

constexpr const char* kFlintVmdUrl =
    "/cgi-bin/search.cgi?UID=%s&KIND=VMD&STARTTIME=%s&ENDTIME=%s&CAM=%s&MASK=%ld&HSIZE=%ld&VSIZE=%ld"
    "&AREA1=%ld&SENSITIVE1=%ld&SH1=%ld&SV1=%ld&EH1=%ld&EV1=%ld&AREA2=%ld&SENSITIVE2=%ld&SH2=%ld&SV2=%ld&EH2=%ld"
    "&EV2=%ld&AREA3=%ld&SENSITIVE3=%ld&SH3=%ld&SV3=%ld&EH3=%ld&EV3=%ld&AREA4=%ld&SENSITIVE4=%ld&SH4=%ld&SV4=%ld"
    "&EH4=%ld&EV4=%ld&TEMP=%ld";
// Neither Cobalt template sends a sensitivity, so there the AREAn value is the only trace of it.
// This one also lacks MASK, which the next template adds.
constexpr const char* kCobaltVmdUrl =
    "/cgi-bin/search.cgi?UID=%s&KIND=VMD&STARTTIME=%s&ENDTIME=%s&CAM=%s&HSIZE=%ld&VSIZE=%ld&AREA1=%ld&SH1=%ld"
    "&SV1=%ld&EH1=%ld&EV1=%ld&AREA2=%ld&SH2=%ld&SV2=%ld&EH2=%ld&EV2=%ld&AREA3=%ld&SH3=%ld&SV3=%ld&EH3=%ld&EV3=%ld"
    "&AREA4=%ld&SH4=%ld&SV4=%ld&EH4=%ld&EV4=%ld&TEMP=%ld";
constexpr const char* kCobaltMaskVmdUrl =
    "/cgi-bin/search.cgi?UID=%s&KIND=VMD&STARTTIME=%s&ENDTIME=%s&CAM=%s&MASK=%ld&HSIZE=%ld&VSIZE=%ld&AREA1=%ld"
    "&SH1=%ld&SV1=%ld&EH1=%ld&EV1=%ld&AREA2=%ld&SH2=%ld&SV2=%ld&EH2=%ld&EV2=%ld&AREA3=%ld&SH3=%ld&SV3=%ld&EH3=%ld"
    "&EV3=%ld&AREA4=%ld&SH4=%ld&SV4=%ld&EH4=%ld&EV4=%ld&TEMP=%ld";
// Has no HSIZE or VSIZE, because the edges are already converted to grid cells, and no AREAn
// switch: an unused area shows only by its sensitivity.
constexpr const char* kBriskVmdUrl =
    "/cgi-bin/search.cgi?UID=%s&KIND=VMD&STARTTIME=%s&ENDTIME=%s&CAM=%s&HOW=0&MASK=%ld&SENSITIVE_A=%ld&A_X1=%ld"
    "&A_Y1=%ld&A_X2=%ld&A_Y2=%ld&SENSITIVE_B=%ld&B_X1=%ld&B_Y1=%ld&B_X2=%ld&B_Y2=%ld&SENSITIVE_C=%ld&C_X1=%ld"
    "&C_Y1=%ld&C_X2=%ld&C_Y2=%ld&SENSITIVE_D=%ld&D_X1=%ld&D_Y1=%ld&D_X2=%ld&D_Y2=%ld&V1=4&V2=4&V3=4&V4=4"
    "&VECTOR_1=0&VECTOR_2=0&VECTOR_3=0&DURATION_A=1&DURATION_B=1&DURATION_C=1&DURATION_D=1&TEMP=%ld";

constexpr const char* kText = "NOP";

// Only exactly 1 gives ON; 0 and all other values give OFF.
const char* OnOff(long flag) { return flag == 1 ? "ON" : "OFF"; }

// Member indexes of EventConditions::flags.
enum Flag {
  // The order must stay that of the record's members, since SearchFlags fills the array by
  // position. SearchService also clears the SD backup by its literal index 6, which is kSdBackup
  // here. The templates list the kinds in another order, emergency before manual, so arguments are
  // picked by name.
  kManual = 0,
  kSchedule,
  kEmergency,
  kTrm,
  kCom,
  kCamAlm,
  kSdBackup,
  kVideoLoss,
  kVmd,
  kIntruder,
  kTairyu,
  kRemove,
  kSceneChg,
  kCamTrm,
  kVector,
};

long AreaOn(const VmdArea& a) { return a.sensitivity > 0 ? 1 : 0; }

}  // namespace

// Keeps the characters at twelve fixed positions and drops the separators and the first two digits
// of the year: "2024/03/15 08:30:00" becomes "240315083000". The separators themselves are not
// looked at. Positions past the end are skipped, so a shorter text gives a shorter result rather
// than a read out of bounds.
std::string WireTime(std::string_view t) {
  static constexpr std::size_t kDigits[12] = {2, 3, 5, 6, 8, 9, 11, 12, 14, 15, 17, 18};
  std::string out;
  for (std::size_t pos : kDigits) {
    if (pos < t.size()) out.push_back(t[pos]);
  }
  return out;
}

std::string EncodeQueryValue(std::string_view value) { return EscapeQueryValue(value); }

std::string EventStartPath(int32_t device_type, const EventConditions& c, const std::string& uid, long temp) {
  const std::string start = WireTime(c.start_time);
  const std::string end = WireTime(c.end_time);
  const std::string cam = EncodeQueryValue(c.camera);
  const long* f = c.flags;
  switch (device_type) {
    case kBrisk:
      // This template has no CAMALM parameter, so a camera alarm selection is folded into VMD:
      // kCamAlm 1 with kVmd 0 still sends VMD=ON.
      return Format(kBriskEventUrl, uid.c_str(), start.c_str(), end.c_str(), cam.c_str(), OnOff(f[kEmergency]),
                    OnOff(f[kManual]), OnOff(f[kSchedule]), OnOff(f[kTrm]), OnOff(f[kCom]),
                    OnOff(f[kVmd] == 1 || f[kCamAlm] == 1 ? 1 : 0), OnOff(f[kVideoLoss]), kText, temp);
    case kCobalt: {
      // One selected kind is enough for the event template; the backup template is used only when
      // all six are zero.
      const bool events = f[kManual] || f[kSchedule] || f[kEmergency] || f[kTrm] || f[kCom] || f[kCamAlm];
      if (!events) {
        return Format(kCobaltBackupUrl, uid.c_str(), start.c_str(), end.c_str(), cam.c_str(), OnOff(f[kSdBackup]),
                      temp);
      }
      return Format(kCobaltEventUrl, uid.c_str(), start.c_str(), end.c_str(), cam.c_str(), OnOff(f[kEmergency]),
                    OnOff(f[kManual]), OnOff(f[kSchedule]), OnOff(f[kTrm]), OnOff(f[kCom]), OnOff(f[kCamAlm]), kText,
                    temp);
    }
    case kFlint:
      return Format(kFlintEventUrl, uid.c_str(), start.c_str(), end.c_str(), cam.c_str(), OnOff(f[kEmergency]),
                    OnOff(f[kManual]), OnOff(f[kSchedule]), OnOff(f[kTrm]), OnOff(f[kCom]), OnOff(f[kCamAlm]),
                    OnOff(f[kVmd]), OnOff(f[kVideoLoss]), OnOff(f[kIntruder]), OnOff(f[kTairyu]), OnOff(f[kRemove]),
                    OnOff(f[kCamTrm]), OnOff(f[kVector]), OnOff(f[kSceneChg]), kText, temp);
    default:
      return {};
  }
}

// Maps a coordinate in 0 to size onto one of 16 cells, numbered 0 to 15. A value on a cell
// boundary belongs to the cell before it. With size 640 a cell is 40 wide: 40 gives 0, 41 gives 1
// and 640 gives 15.
long GridCell(long value, long size) {
  // Zero must leave early: it divides exactly, so the step down below would make it -1. The size
  // test also keeps the division from dividing by zero.
  if (value == 0 || size <= 0) return 0;
  // Wide enough for any long: the checks keep value within 0 to size.
  const __int128 scaled = static_cast<__int128>(value) * 16;
  __int128 cell = scaled / size;
  // Without this step the far edge, value equal to size, would give 16, one past the last cell.
  if (scaled % size == 0) cell -= 1;
  return static_cast<long>(cell);
}

// Turns the mask index into the value sent, and an index outside 0 to 3 into 1. The Cobalt table
// differs from index 2 on: index 2 gives 3600 here and 300 there. Brisk gets the index unchanged.
long FlintMask(long mask) {
  static constexpr long kValues[4] = {1, 60, 3600, 86400};
  return mask >= 0 && mask <= 3 ? kValues[mask] : 1;
}

long CobaltMask(long mask) {
  static constexpr long kValues[4] = {1, 60, 300, 600};
  return mask >= 0 && mask <= 3 ? kValues[mask] : 1;
}

// The Brisk scale runs the other way, so 1 and 3 change places; 2 stays, and so does 0, an area
// not in use.
long BriskSensitivity(long sensitivity) {
  if (sensitivity == 1) return 3;
  if (sensitivity == 3) return 1;
  return sensitivity;
}

std::string VmdStartPath(int32_t device_type, int32_t model_id, const VmdConditions& c, const std::string& uid,
                         long temp) {
  const std::string start = WireTime(c.start_time);
  const std::string end = WireTime(c.end_time);
  const std::string cam = EncodeQueryValue(c.camera);
  const VmdArea* a = c.areas;
  if (device_type == kFlint) {
    return Format(kFlintVmdUrl, uid.c_str(), start.c_str(), end.c_str(), cam.c_str(), FlintMask(c.mask), c.h_size,
                  c.v_size, AreaOn(a[0]), a[0].sensitivity, a[0].start_h, a[0].start_v, a[0].end_h, a[0].end_v,
                  AreaOn(a[1]), a[1].sensitivity, a[1].start_h, a[1].start_v, a[1].end_h, a[1].end_v, AreaOn(a[2]),
                  a[2].sensitivity, a[2].start_h, a[2].start_v, a[2].end_h, a[2].end_v, AreaOn(a[3]), a[3].sensitivity,
                  a[3].start_h, a[3].start_v, a[3].end_h, a[3].end_v, temp);
  }
  // These model numbers decide whether MASK is sent. A Cobalt model in neither this test nor the
  // next falls through to the empty path, so CobaltHasVmdTemplate has to accept the same models.
  if (device_type == kCobalt && (model_id == 7 || model_id == 8)) {
    return Format(kCobaltVmdUrl, uid.c_str(), start.c_str(), end.c_str(), cam.c_str(), c.h_size, c.v_size, AreaOn(a[0]),
                  a[0].start_h, a[0].start_v, a[0].end_h, a[0].end_v, AreaOn(a[1]), a[1].start_h, a[1].start_v,
                  a[1].end_h, a[1].end_v, AreaOn(a[2]), a[2].start_h, a[2].start_v, a[2].end_h, a[2].end_v,
                  AreaOn(a[3]), a[3].start_h, a[3].start_v, a[3].end_h, a[3].end_v, temp);
  }
  if (device_type == kCobalt && (model_id == 12 || model_id == 13)) {
    return Format(kCobaltMaskVmdUrl, uid.c_str(), start.c_str(), end.c_str(), cam.c_str(), CobaltMask(c.mask), c.h_size,
                  c.v_size, AreaOn(a[0]), a[0].start_h, a[0].start_v, a[0].end_h, a[0].end_v, AreaOn(a[1]),
                  a[1].start_h, a[1].start_v, a[1].end_h, a[1].end_v, AreaOn(a[2]), a[2].start_h, a[2].start_v,
                  a[2].end_h, a[2].end_v, AreaOn(a[3]), a[3].start_h, a[3].start_v, a[3].end_h, a[3].end_v, temp);
  }
  if (device_type == kBrisk) {
    const long h = c.h_size;
    const long v = c.v_size;
    // Horizontal edges scale by h and vertical ones by v. In a 640 by 480 picture an area from 0,0
    // to 320,240 becomes cells 0,0 to 7,7.
    auto cells = [&](const VmdArea& x) {
      struct Cells {
        long sensitivity, x1, y1, x2, y2;
      };
      return Cells{BriskSensitivity(x.sensitivity), GridCell(x.start_h, h), GridCell(x.start_v, v),
                   GridCell(x.end_h, h), GridCell(x.end_v, v)};
    };
    const auto A = cells(a[0]);
    const auto B = cells(a[1]);
    const auto C = cells(a[2]);
    const auto D = cells(a[3]);
    return Format(kBriskVmdUrl, uid.c_str(), start.c_str(), end.c_str(), cam.c_str(), c.mask, A.sensitivity, A.x1, A.y1,
                  A.x2, A.y2, B.sensitivity, B.x1, B.y1, B.x2, B.y2, C.sensitivity, C.x1, C.y1, C.x2, C.y2,
                  D.sensitivity, D.x1, D.y1, D.x2, D.y2, temp);
  }
  return {};
}

std::string SearchStatusPath(const std::string& uid, long temp) { return Format(kSearchStatusUrl, uid.c_str(), temp); }
std::string FirstPagePath(const std::string& uid, long temp) { return Format(kFirstPageUrl, uid.c_str(), temp); }
std::string NextPagePath(const std::string& uid, long temp) { return Format(kNextPageUrl, uid.c_str(), temp); }
std::string ListStatusPath(const std::string& uid, long temp) { return Format(kListStatusUrl, uid.c_str(), temp); }
std::string ResultPagePath(const std::string& uid, long temp) { return Format(kResultPageUrl, uid.c_str(), temp); }
std::string ClearPath(const std::string& uid, long temp) { return Format(kClearUrl, uid.c_str(), temp); }

}  // namespace tarn
