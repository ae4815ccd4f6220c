/*
 * Generates, filters and formats the recorded events of a simulated recorder, without keeping any
 * state of its own beyond fixed tables. SeedEvents builds events from the kinds that EventKinds
 * lists for the family, FindEvents picks from such a list, and ItemLine writes an event as text.
 * Times are seconds since 1970 in UTC, and Fields and FromFields convert them without using the
 * host's time zone. The parsers check the form of a text before they read numbers at fixed places
 * in it.
 */
#include "sim/recorded_events.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <ctime>

namespace tarn::sim {
namespace {

// The texts the recorder writes for its event kinds in an item line, at
// most seven characters.
struct KindCode {
  const char* key;
  const char* code;
};
constexpr KindCode kKindCodes[] = {
    {"EMERGENCY", "EMERG"}, {"MANUAL", "MANUAL"},   {"SCHEDULE", "SCHED"},  {"TRM", "TRM"},
    {"COM", "COM"},         {"CAMALM", "CAMALM"},   {"VMD", "VMD"},         {"LOSS", "LOSS"},
    {"VIDEOLOSS", "VLOSS"}, {"SDBACKUP", "SDBKUP"}, {"INTRUDER", "INTRUD"}, {"TAIRYU", "TAIRYU"},
    {"REMOVE", "REMOVE"},   {"CAMTRM", "CAMTRM"},   {"VECTOR", "VECTOR"},   {"SCENECHG", "SCENE"},
};

// The comparison is exact, so a kind must be the upper-case key, as FindEventKind returns it. A
// kind without an entry is written as "OTHER".
const char* CodeOf(const std::string& kind) {
  for (const KindCode& k : kKindCodes) {
    if (kind == k.key) return k.code;
  }
  return "OTHER";
}

bool AllDigits(std::string_view text) {
  return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Nothing is checked here: the range must lie inside text and hold only digits, which the callers
// make sure of with AllDigits.
int Digits(std::string_view text, std::size_t from, std::size_t count) {
  int value = 0;
  for (std::size_t i = from; i < from + count; ++i) value = value * 10 + (text[i] - '0');
  return value;
}

std::optional<int64_t> FromFields(int year, int month, int day, int hour, int minute, int second) {
  if (month < 1 || month > 12 || day < 1 || day > 31 || hour > 23 || minute > 59 || second > 59) return std::nullopt;
  std::tm tm{};
  // std::tm counts years from 1900 and months from 0, so 2026/01 becomes 126 and 0.
  tm.tm_year = year - 1900;
  tm.tm_mon = month - 1;
  tm.tm_mday = day;
  tm.tm_hour = hour;
  tm.tm_min = minute;
  tm.tm_sec = second;
  return static_cast<int64_t>(timegm(&tm));
}

std::tm Fields(int64_t time) {
  const std::time_t t = static_cast<std::time_t>(time);
  std::tm tm{};
  gmtime_r(&t, &tm);
  return tm;
}

}  // namespace

const std::vector<std::string>& EventKinds(Family family) {
  static const std::vector<std::string> kBrisk = {"EMERGENCY", "MANUAL", "SCHEDULE", "TRM", "COM", "VMD", "LOSS"};
  static const std::vector<std::string> kCobalt = {"EMERGENCY", "MANUAL", "SCHEDULE", "TRM",
                                                   "COM",       "CAMALM", "SDBACKUP"};
  static const std::vector<std::string> kFlint = {"EMERGENCY", "MANUAL", "SCHEDULE",  "TRM",      "COM",
                                                  "CAMALM",    "VMD",    "VIDEOLOSS", "INTRUDER", "TAIRYU",
                                                  "REMOVE",    "CAMTRM", "VECTOR",    "SCENECHG"};
  // The lists are static because the function returns references to them. The empty one serves
  // every other family, for which FindEventKind then finds nothing and SeedEvents makes no events.
  static const std::vector<std::string> kNone;
  switch (family) {
    case Family::kBrisk:
      return kBrisk;
    case Family::kCobalt:
      return kCobalt;
    case Family::kFlint:
      return kFlint;
    default:
      return kNone;
  }
}

std::optional<std::string> FindEventKind(Family family, std::string_view name) {
  std::string upper;
  // The cast to unsigned char is needed because toupper is undefined for negative values, which a
  // plain char may hold.
  for (char c : name) upper += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  for (const std::string& kind : EventKinds(family)) {
    if (kind == upper) return kind;
  }
  return std::nullopt;
}

std::vector<RecordedEvent> SeedEvents(Family family, int channel_count, int count, int first_id) {
  const std::vector<std::string>& kinds = EventKinds(family);
  std::vector<RecordedEvent> events;
  // Both counts are used as divisors below, so either being zero has to end here.
  if (kinds.empty() || channel_count < 1) return events;
  const int64_t base = *FromFields(2026, 1, 10, 0, 0, 0);
  // Cobalt recorders find motion only through the motion search: their
  // motion recordings carry the camera-alarm kind.
  const std::string motion_kind = family == Family::kCobalt ? "CAMALM" : "VMD";
  for (int i = 0; i < count; ++i) {
    RecordedEvent e;
    e.kind = kinds[static_cast<std::size_t>(i) % kinds.size()];
    e.channel = 1 + i % channel_count;
    // Events start 47 minutes apart plus a few varying seconds, so the start times keep rising.
    // For i = 5 the offset is 14100 + 65 % 60 = 14105 seconds, which is 03:55:05 on the first day.
    e.start = base + static_cast<int64_t>(i) * 47 * 60 + (i * 13) % 60;
    // One event in five gets duration 0, so that generated lists also contain short item lines.
    e.duration = i % 5 == 4 ? 0 : 30 + (i * 73) % 900;
    e.id = first_id + i;
    if (e.kind == motion_kind) {
      // Motion in one of the four quarters of the picture, by turns.
      const int q = (i / static_cast<int>(kinds.size())) % 4;
      e.motion = MotionArea{(q % 2) * 8, (q / 2) * 8, (q % 2) * 8 + 5, (q / 2) * 8 + 5};
    }
    events.push_back(e);
  }
  return events;
}

// Only two digits of the year are written, so ParseWireTime gets the same time back only for years
// 2000 to 2099.
std::string WireTime(int64_t time) {
  const std::tm tm = Fields(time);
  char text[64];
  std::snprintf(text, sizeof(text), "%02d%02d%02d%02d%02d%02d", tm.tm_year % 100, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour,
                tm.tm_min, tm.tm_sec);
  return text;
}

std::optional<int64_t> ParseWireTime(std::string_view t) {
  if (t.size() != 12 || !AllDigits(t)) return std::nullopt;
  return FromFields(2000 + Digits(t, 0, 2), Digits(t, 2, 2), Digits(t, 4, 2), Digits(t, 6, 2), Digits(t, 8, 2),
                    Digits(t, 10, 2));
}

std::string DisplayTime(int64_t time) {
  const std::tm tm = Fields(time);
  char text[80];
  std::snprintf(text, sizeof(text), "%04d/%02d/%02d %02d:%02d:%02d", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday,
                tm.tm_hour, tm.tm_min, tm.tm_sec);
  return text;
}

std::optional<int64_t> ParseDisplayTime(std::string_view d, std::string_view t) {
  // The lengths are tested before the separators, so no index can fall outside a short text; the
  // fixed offsets below rely on this too.
  if (d.size() != 10 || d[4] != '/' || d[7] != '/' || t.size() != 8 || t[2] != ':' || t[5] != ':') return std::nullopt;
  if (!AllDigits(d.substr(0, 4)) || !AllDigits(d.substr(5, 2)) || !AllDigits(d.substr(8, 2)) ||
      !AllDigits(t.substr(0, 2)) || !AllDigits(t.substr(3, 2)) || !AllDigits(t.substr(6, 2))) {
    return std::nullopt;
  }
  const int year = Digits(d, 0, 4);
  // Item lines carry two digits of the year.
  if (year < 2000 || year > 2099) return std::nullopt;
  return FromFields(year, Digits(d, 5, 2), Digits(d, 8, 2), Digits(t, 0, 2), Digits(t, 3, 2), Digits(t, 6, 2));
}

// Fields: 0 "ITEM_DATA=" and the position as one hex digit, 1 start, 2
// channel, 3 kind, 4 recorded kilobytes, 5 reserved, 6 event number, and on
// long lines 7 end, 8 duration as minutes:seconds, 9 the motion area that
// matched (0 for an event search).
std::string ItemLine(const RecordedEvent& e, int position, int matched_area) {
  char line[160];
  // The size is derived from the duration: 10 seconds give 10 x 384 + 96 = 3936, written as
  // 0000003936.
  const long kilobytes = static_cast<long>(e.duration) * 384 + 96;
  if (e.duration == 0) {
    std::snprintf(line, sizeof(line), "ITEM_DATA=%X,%s,%d,%s,%010ld,%010d,%d", position & 15, WireTime(e.start).c_str(),
                  e.channel, CodeOf(e.kind), kilobytes, 0, e.id);
  } else {
    // The mask keeps the position to a single hexadecimal digit, so 10 is written as A. A duration
    // of 125 seconds is written as 2:05.
    std::snprintf(line, sizeof(line), "ITEM_DATA=%X,%s,%d,%s,%010ld,%010d,%d,%s,%d:%02d,%d", position & 15,
                  WireTime(e.start).c_str(), e.channel, CodeOf(e.kind), kilobytes, 0, e.id,
                  WireTime(e.start + e.duration).c_str(), e.duration / 60, e.duration % 60, matched_area);
  }
  return line;
}

std::vector<RecordedEvent> FindEvents(const std::vector<RecordedEvent>& events, std::string_view cam, int64_t from,
                                      int64_t to, const std::vector<std::string>& kinds) {
  std::vector<RecordedEvent> found;
  for (const RecordedEvent& e : events) {
    // Channel 1 is the first character of cam, so "0100" selects channel 2 only. A channel below 1
    // wraps to a huge number and fails the size test, like one beyond the end of cam.
    const std::size_t place = static_cast<std::size_t>(e.channel - 1);
    if (place >= cam.size() || cam[place] != '1') continue;
    // Only the start counts, and both limits are included: an event that began before from is left
    // out even if it was still recording then.
    if (e.start < from || e.start > to) continue;
    if (std::find(kinds.begin(), kinds.end(), e.kind) == kinds.end()) continue;
    found.push_back(e);
  }
  // Newest first: the top page holds the latest events.
  std::stable_sort(found.begin(), found.end(),
                   [](const RecordedEvent& a, const RecordedEvent& b) { return a.start > b.start; });
  return found;
}

}  // namespace tarn::sim
