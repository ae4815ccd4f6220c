// The recorded events of a simulated recorder and the searches that its
// sessions run over them: the events themselves, the search of each session
// in progress, and the pure pieces the search pages are written from.
#ifndef TARN_SIM_RECORDED_EVENTS_H_
#define TARN_SIM_RECORDED_EVENTS_H_

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "sim/device_config.h"

namespace tarn::sim {

// A rectangle on the recorder's 16 x 16 motion grid, cells inclusive.
struct MotionArea {
  int x1 = 0;
  int y1 = 0;
  int x2 = 15;
  int y2 = 15;
};

struct RecordedEvent {
  std::string kind;  // the event key of the search request: "MANUAL", "VMD", ...
  int channel = 1;
  int64_t start = 0;                 // seconds since 1970-01-01 UTC
  int duration = 0;                  // seconds; 0 writes a short item line
  int id = 0;                        // the device's event number (field 6)
  std::optional<MotionArea> motion;  // where motion was seen, if anywhere
};

// The search of one session: what it found, newest first, and how far the
// device and the application have come.
struct SearchJob {
  std::vector<RecordedEvent> found;
  std::vector<int> matched_area;  // motion searches: the area (1 to 4) each found event fell in
  int status_polls_left = 0;      // status requests still answered "running"
  int not_ready_left = 0;         // result pages still answered with "*"
  int page = 0;                   // 16 items a page, 0 the newest
};

struct RecordedEventsState {
  std::vector<RecordedEvent> events;      // in the order they were added
  std::map<std::string, SearchJob> jobs;  // by session UID
  int next_id = 1;
  // How a new search goes: the status requests answered "running" first,
  // and the result pages answered with the count not ready yet.
  int search_polls = 1;
  int not_ready_pages = 1;
};

inline constexpr int kItemsPerPage = 16;

// The event keys a family's search request carries, in template order.
const std::vector<std::string>& EventKinds(Family family);
// The key named, in any case, when the family knows it.
std::optional<std::string> FindEventKind(Family family, std::string_view name);

// A default set of events spread over 2026/01/10 to 2026/01/12 on every
// channel, every kind of the family among them, the motion ones with areas.
std::vector<RecordedEvent> SeedEvents(Family family, int channel_count, int count, int first_id);

// "YYMMDDhhmmss" of a time, and back (nothing for a text that is not
// twelve digits).
std::string WireTime(int64_t time);
std::optional<int64_t> ParseWireTime(std::string_view text);
// "YYYY/MM/DD hh:mm:ss" and back.
std::string DisplayTime(int64_t time);
std::optional<int64_t> ParseDisplayTime(std::string_view date, std::string_view time);

// The item line of an event at a position of its page (no CR LF).
std::string ItemLine(const RecordedEvent& event, int position, int matched_area);

// The events that an event search finds: selected channels ("1" at the
// channel's place in cam), start time within [from, to], kind switched on.
std::vector<RecordedEvent> FindEvents(const std::vector<RecordedEvent>& events, std::string_view cam, int64_t from,
                                      int64_t to, const std::vector<std::string>& kinds);

}  // namespace tarn::sim

#endif  // TARN_SIM_RECORDED_EVENTS_H_
