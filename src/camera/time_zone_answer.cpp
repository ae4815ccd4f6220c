/*
 * Reads time zone and summer-time settings from the text of device pages. Cameras need one call;
 * for recorders the caller reads the summer-time mode first, fetches the clock page only when the
 * mode follows the periods, then parses the zone and periods and compares them with the clock.
 * Dates become plain integers that sort in time order, with 0 for an unset moment. Damaged pages
 * are reported by an error value or an empty optional.
 */
#include "camera/time_zone_answer.h"

#include <cstdio>
#include <iterator>

#include "identity/answer_text.h"

namespace tarn {
namespace {

// The position in a table is the index the device sends, and the entry is the offset in minutes,
// so inserting or removing one entry shifts the meaning of all that follow.
constexpr int32_t kRecorderZones[] = {-720, -660, -600, -540, -480, -420, -360, -300, -240, -210, -180,
                                      -120, -60,  0,    60,   120,  180,  210,  240,  270,  300,  330,
                                      345,  360,  390,  420,  480,  540,  570,  600,  660,  720,  780};
// The table of models 12 and 13 has -270 after -300.
constexpr int32_t kRecorderZones1213[] = {-720, -660, -600, -540, -480, -420, -360, -300, -270, -240, -210, -180,
                                          -120, -60,  0,    60,   120,  180,  210,  240,  270,  300,  330,  345,
                                          360,  390,  420,  480,  540,  570,  600,  660,  720,  780};
// Several indexes share an offset: 6 and 7 both mean -420. An offset therefore cannot be turned
// back into one index.
constexpr int32_t kCameraZones[] = {
    0,    -720, -660, -600, -540, -480, -420, -420, -360, -360, -360, -360, -300, -300, -300, -240, -240, -240, -210,
    -180, -180, -180, -120, -60,  -60,  0,    0,    60,   60,   60,   60,   60,   120,  120,  120,  120,  120,  120,
    180,  180,  180,  180,  210,  240,  240,  270,  300,  300,  330,  345,  360,  360,  360,  390,  420,  420,  480,
    480,  480,  480,  480,  540,  540,  540,  570,  570,  600,  600,  600,  600,  600,  660,  720,  720,  780};
static_assert(std::size(kRecorderZones) == 33 && std::size(kRecorderZones1213) == 34 && std::size(kCameraZones) == 75);

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The leading decimal digits of at most `count` characters from `at`.
int32_t Digits(std::string_view text, std::size_t at, std::size_t count) {
  // Text without a leading digit also gives 0. Where that must not pass for a real 0, the caller
  // tests the first character beforehand.
  int32_t value = 0;
  for (std::size_t i = at; i < text.size() && i < at + count && IsDigit(text[i]); ++i)
    value = value * 10 + (text[i] - '0');
  return value;
}

// The two-character value after the first occurrence of key; "--" is 0.
std::optional<int32_t> TwoCharValue(std::string_view page, std::string_view key) {
  const std::size_t at = page.find(key);
  if (at == std::string_view::npos) return std::nullopt;
  const std::size_t value = at + key.size();
  // The key was found, so value is at most the page size and substr cannot throw.
  if (page.substr(value, 2) == "--") return 0;
  return Digits(page, value, 2);
}

// The value after key, which must begin with a digit.
std::optional<int32_t> TwoDigitsAfter(std::string_view page, std::string_view key) {
  const std::size_t at = page.find(key);
  if (at == std::string_view::npos) return std::nullopt;
  const std::size_t value = at + key.size();
  // An empty value must fail here, because 0 is itself a valid zone index, -720 minutes on a
  // recorder.
  if (value >= page.size() || !IsDigit(page[value])) return std::nullopt;
  return Digits(page, value, 2);
}

// Taking the array by reference keeps its length in N, so each table is checked against its own
// size.
template <std::size_t N>
std::optional<int32_t> Lookup(const int32_t (&table)[N], int32_t index) {
  if (index < 0 || static_cast<std::size_t>(index) >= N) return std::nullopt;
  return table[index];
}

// Packs the fields as YYMMDDHHMM: 31 March 2024, 02:00 becomes 2403310200. That exceeds 32 bits
// signed, hence the wide type. With two digits per field, a later moment is always the larger
// number.
int64_t Moment(int32_t yy, int32_t mm, int32_t dd, int32_t hh, int32_t mi) {
  return static_cast<int64_t>(yy) * 100000000 + static_cast<int64_t>(mm) * 1000000 + static_cast<int64_t>(dd) * 10000 +
         static_cast<int64_t>(hh) * 100 + mi;
}

// One side of a period: its text (empty when every value is 0) and moment.
bool ReadMoment(std::string_view page, const char* side, int period, char (&text)[20], int64_t* moment) {
  static constexpr const char* kFields[] = {"YY", "MM", "DD", "H", "M"};
  int32_t v[5];
  for (int f = 0; f < 5; ++f) {
    char key[16];
    // Gives keys such as "ON_YY1=" and "OFF_H10=". The closing "=" keeps period 1 from matching
    // the keys of period 10.
    std::snprintf(key, sizeof key, "%s_%s%d=", side, kFields[f], period);
    const std::optional<int32_t> value = TwoCharValue(page, key);
    if (!value) return false;
    v[f] = *value;
  }
  text[0] = '\0';
  *moment = Moment(v[0], v[1], v[2], v[3], v[4]);
  // Every value is two characters at most, so the text has 19 of them.
  if (*moment != 0) std::snprintf(text, sizeof text, "20%02d/%02d/%02d %02d:%02d:00", v[0], v[1], v[2], v[3], v[4]);
  return true;
}

}  // namespace

// The extra entry moves everything after it: index 14 is 60 minutes in the common table but 0 for
// models 12 and 13.
std::optional<int32_t> RecorderZoneMinutes(int32_t index, bool models_12_13) {
  return models_12_13 ? Lookup(kRecorderZones1213, index) : Lookup(kRecorderZones, index);
}

std::optional<int32_t> CameraZoneMinutes(int32_t index) { return Lookup(kCameraZones, index); }

uint32_t ParseCameraTimeZone(std::string_view page, KivaraTimezoneInfo* info) {
  page = AnswerText(page);
  const std::size_t stime = page.find("STIME");
  // The digit is expected two characters after the five-letter name, as in STIME="1". Those two
  // characters are skipped unchecked.
  if (stime == std::string_view::npos || stime + 7 >= page.size() || !IsDigit(page[stime + 7])) return kMalformed;
  const std::size_t zone = page.find("TIMEZONE");
  if (zone == std::string_view::npos) return kMalformed;
  // Eight letters and two skipped characters. TIMEZONE="13" is read as index 13, which is -300
  // minutes.
  const std::size_t value = zone + 10;
  if (value >= page.size() || !IsDigit(page[value])) return kMalformed;
  const std::size_t quote = page.find('"', value);
  // No camera writes a longer value: the page is taken as damaged.
  if (quote == std::string_view::npos || quote - value > kCameraZoneValueMax) return kMalformed;
  const std::optional<int32_t> minutes = CameraZoneMinutes(Digits(page, value, quote - value));
  if (!minutes) return kMalformed;
  // Written only after every check has passed, so a malformed page leaves info untouched.
  info->lSummerTime = page[stime + 7] - '0';
  info->lTimeZone = *minutes;
  return 0;
}

std::optional<int32_t> ParseRecorderSummerMode(std::string_view page) {
  return TwoDigitsAfter(AnswerText(page), "S_TIME=");
}

uint32_t ParseRecorderTimeZone(std::string_view page, bool models_12_13, KivaraTimezoneInfo* info,
                               RecorderPeriods* periods) {
  page = AnswerText(page);
  const std::optional<int32_t> index = TwoDigitsAfter(page, "TMZ=");
  if (!index) return kMalformed;
  const std::optional<int32_t> minutes = RecorderZoneMinutes(*index, models_12_13);
  if (!minutes) return kMalformed;
  // A failure in a later period leaves the zone and earlier periods already written, so the caller
  // should pass a scratch struct and copy it on success. lSummerTime is not set here.
  info->lTimeZone = *minutes;
  for (int i = 0; i < kSummerTimePeriods; ++i) {
    // The array counts from 0, the keys on the page from 1.
    KivaraDstPeriod& p = info->DstPeriod[i];
    if (!ReadMoment(page, "ON", i + 1, p.szOnTime, &periods->on[i])) return kMalformed;
    if (!ReadMoment(page, "OFF", i + 1, p.szOffTime, &periods->off[i])) return kMalformed;
  }
  return 0;
}

std::optional<int64_t> ParseDeviceClock(std::string_view page) {
  page = AnswerText(page);
  const std::size_t yy = page.find("YY=");
  const std::size_t mm = page.find("MM=");
  const std::size_t dd = page.find("DD=");
  const std::size_t hh = page.find("HH=");
  if (yy == std::string_view::npos || mm == std::string_view::npos || dd == std::string_view::npos ||
      hh == std::string_view::npos) {
    return std::nullopt;
  }
  // The page uses "MM=" for both month and minute. The first one is taken as the month, and the
  // one after "HH=" as the minute.
  const std::size_t mi = page.find("MM=", hh);
  if (mi == std::string_view::npos) return std::nullopt;
  return Moment(Digits(page, yy + 3, 2), Digits(page, mm + 3, 2), Digits(page, dd + 3, 2), Digits(page, hh + 3, 2),
                Digits(page, mi + 3, 2));
}

// Both ends belong to the period. With on 2403310200 and off 2410270300, a clock of 2407011200 is
// inside. The comparison uses the device's own clock, without any zone conversion.
bool InSummerTime(const RecorderPeriods& periods, int64_t now) {
  for (int i = 0; i < kSummerTimePeriods; ++i) {
    // Both moments 0 marks an unused period. If only one is 0 the period is still compared:
    // without an on moment it covers everything up to its end.
    if (periods.on[i] == 0 && periods.off[i] == 0) continue;
    if (periods.on[i] <= now && now <= periods.off[i]) return true;
  }
  return false;
}

}  // namespace tarn
