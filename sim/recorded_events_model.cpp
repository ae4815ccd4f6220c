// The recorded-event state changers of DeviceModel, and the lines that
// describe that state.
#include "sim/recorded_events_model.h"

#include "sim/device_model.h"

namespace tarn::sim {
namespace {

// Events a recorder holds at most.
constexpr std::size_t kMaxEvents = 20000;

// The corners are inclusive and may coincide, so 3,3-3,3 passes, while x1 = 4 with x2 = 3 is
// refused instead of being swapped.
bool ValidArea(const MotionArea& a) {
  return a.x1 >= 0 && a.y1 >= 0 && a.x1 <= a.x2 && a.y1 <= a.y2 && a.x2 <= 15 && a.y2 <= 15;
}

}  // namespace

// The checks read only id_ and the event itself, so they run before the lock; the lock covers
// state_. The longest duration let through is 999 * 60 + 59 = 59999 s, which still counts as 999
// whole minutes.
bool DeviceModel::AddEvent(RecordedEvent event) {
  if (!IsRecorder(id_.family) || !IsChannel(event.channel) || !FindEventKind(id_.family, event.kind)) return false;
  // Item lines carry two digits of the year and at most 999 minutes.
  if (event.start < 946684800 || event.start >= 4102444800 || event.duration < 0 || event.duration > 999 * 60 + 59) {
    return false;
  }
  if (event.motion && !ValidArea(*event.motion)) return false;
  std::lock_guard<std::mutex> lock(mu_);
  RecordedEventsState& rec = state_.recorded;
  if (rec.events.size() >= kMaxEvents) return false;
  // Whatever id the caller set is overwritten. The number is taken after the last check, so a
  // refused event uses none up.
  event.id = rec.next_id++;
  rec.events.push_back(std::move(event));
  return true;
}

bool DeviceModel::AddGeneratedEvents(int count) {
  if (!IsRecorder(id_.family) || count < 0) return false;
  std::lock_guard<std::mutex> lock(mu_);
  RecordedEventsState& rec = state_.recorded;
  // The batch fits as a whole or not at all: with 19990 events held, 10 more are added and 11 are
  // refused. A negative count was turned away above, so the cast cannot wrap.
  if (rec.events.size() + static_cast<std::size_t>(count) > kMaxEvents) return false;
  for (RecordedEvent& e : SeedEvents(id_.family, id_.channel_count, count, rec.next_id)) {
    rec.events.push_back(std::move(e));
  }
  // Seeding was given next_id to start from, so the counter moves past the batch before another
  // event is added.
  rec.next_id += count;
  return true;
}

bool DeviceModel::ClearEvents() {
  if (!IsRecorder(id_.family)) return false;
  std::lock_guard<std::mutex> lock(mu_);
  // next_id is left as it is, so later events do not take the ids of dropped ones.
  state_.recorded.events.clear();
  return true;
}

bool DeviceModel::SetSearchPace(int status_polls, int not_ready_pages) {
  if (!IsRecorder(id_.family) || status_polls < 0 || not_ready_pages < 0) return false;
  std::lock_guard<std::mutex> lock(mu_);
  state_.recorded.search_polls = status_polls;
  state_.recorded.not_ready_pages = not_ready_pages;
  return true;
}

std::string DescribeRecordedEvents(const RecordedEventsState& rec) {
  std::size_t motion = 0;
  for (const RecordedEvent& e : rec.events) motion += e.motion ? 1 : 0;
  return "  recorded events: " + std::to_string(rec.events.size()) + " (" + std::to_string(motion) +
         " with motion areas); a search runs for " + std::to_string(rec.search_polls) +
         " status requests, its count is not ready for " + std::to_string(rec.not_ready_pages) + " result pages\n";
}

std::string ListRecordedEvents(const RecordedEventsState& rec) {
  std::string text;
  for (const RecordedEvent& e : rec.events) {
    text += "  #" + std::to_string(e.id) + " " + e.kind + " ch " + std::to_string(e.channel) + " " +
            DisplayTime(e.start) + " " + std::to_string(e.duration) + " s";
    if (e.motion) {
      text += " motion " + std::to_string(e.motion->x1) + "," + std::to_string(e.motion->y1) + "-" +
              std::to_string(e.motion->x2) + "," + std::to_string(e.motion->y2);
    }
    text += "\n";
  }
  return text.empty() ? "  no recorded events\n" : text;
}

}  // namespace tarn::sim
