/*
 * Searches a simulated recorder for recorded events and for motion, then cancels a search while it
 * runs. For the first two, the expected events are picked from the simulator's own list and
 * compared with the library's result by number, and in the event search also by the start time of
 * the newest. The cancelled search needs a device that does not finish by itself, so it changes
 * the simulator's search pace, waits for the callback and then puts the pace back.
 */
#include "tools/demo_search.h"

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <string>
#include <vector>

#include "kivara/kivara_values.h"
#include "sim/recorded_events.h"
#include "tools/device_text.h"

namespace tarn::tool {
namespace {

constexpr const char* kFrom = "2026/01/10 00:00:00";
constexpr const char* kTo = "2026/01/13 00:00:00";

// Splits "2026/01/10 00:00:00" into the ten characters of the date and the time after the blank. A
// text that does not parse counts as 0.
int64_t Time(const char* text) {
  const std::string t = text;
  return sim::ParseDisplayTime(t.substr(0, 10), t.substr(11)).value_or(0);
}

// Results are numbered from 1. With 12 results and a limit of 5 it prints numbers 1 to 5 and then
// "... 7 more".
void ShowResults(DemoScript& script, CKivaraSearchResultEx& result, long shown) {
  for (long i = 1; i <= result.GetListCount() && i <= shown; ++i) {
    KivaraSearchResultEx r;
    result.GetResult(i, &r);
    char line[160];
    std::snprintf(line, sizeof(line), "  %2ld  %s .. %s  %4ld s  field2 %ld  field3 %s  field6 %ld  field9 %ld", i,
                  FieldText(r.szStartTime).c_str(), FieldText(r.szEndTime).c_str(), r.lDuration, r.lField2,
                  Printable(FieldText(r.szField3)).c_str(), r.lField6, r.lField9);
    script.Say(line);
  }
  if (result.GetListCount() > shown) script.Say("  ... " + std::to_string(result.GetListCount() - shown) + " more");
}

void EventSearch(DemoScript& script, CKivara& recorder, sim::SimDevice& sim) {
  script.Section("Recorded-event search (SearchOperationEx)");
  const std::vector<sim::RecordedEvent> events = sim.model().State().recorded.events;
  // One character per channel, with '1' selecting it. The search info below only points at this
  // string, so it must live until the call is done.
  const std::string all(64, '1');
  const std::vector<sim::RecordedEvent> expected =
      sim::FindEvents(events, all, Time(kFrom), Time(kTo), {"MANUAL", "SCHEDULE", "EMERGENCY", "TRM", "COM", "CAMALM"});
  script.Say("The recorder holds " + std::to_string(events.size()) +
             " recorded events; the search asks for every event kind but the SD backups on all");
  script.Say(std::string("64 channels from ") + kFrom + " to " + kTo +
             ". The library polls the device's search state in 3 s steps, then pages through the");
  script.Say("results, 16 a page: PAGE=TOP, then PAGE=PREV.");
  KivaraSearchCtlInfo info{};
  info.pszCamera = all.c_str();
  info.pszStartTime = kFrom;
  info.pszEndTime = kTo;
  // These flags have to agree with the kind names given to FindEvents above, or the expected
  // events belong to a different search.
  info.lManual = info.lSchedule = info.lEmergency = info.lTrm = info.lCom = info.lCamAlm = 1;
  CKivaraSearchResultEx result;
  const std::size_t mark = LogMark(sim);
  script.Result(recorder, "recorder.SearchOperationEx({64 x \"1\", span, six kinds}, sync)",
                recorder.SearchOperationEx(info, 0, nullptr, &result));
  script.ShowRequests(sim, mark, {"/cgi-bin/search.cgi", "/cgi-bin/list.cgi"});
  ShowResults(script, result, 5);
  KivaraSearchResultEx newest;
  const bool first_ok = result.GetResult(1, &newest) == 0 && !expected.empty() &&
                        FieldText(newest.szStartTime) == sim::DisplayTime(expected.front().start);
  script.Check(result.GetListCount() == static_cast<long>(expected.size()) && first_ok,
               "the " + std::to_string(expected.size()) + " matching events, newest first");
}

void MotionSearch(DemoScript& script, CKivara& recorder, sim::SimDevice& sim) {
  script.Section("Motion-detection search (VMDSearchOperationEx)");
  const std::vector<sim::RecordedEvent> events = sim.model().State().recorded.events;
  // Takes the channel of the first event with motion. If there is none it stays 0, and the final
  // check fails because the expected list is empty.
  int channel = 0;
  for (const sim::RecordedEvent& e : events) {
    if (e.motion) {
      channel = e.channel;
      break;
    }
  }
  std::vector<sim::RecordedEvent> motion;
  for (const sim::RecordedEvent& e : events) {
    if (e.motion && e.channel == channel && e.start >= Time(kFrom) && e.start <= Time(kTo)) motion.push_back(e);
  }
  // Zeros for the channels before the chosen one, then a single 1: channel 3 gives "001". The test
  // keeps channel 0 from producing a huge length; it gives "1".
  const std::string selection = std::string(static_cast<std::size_t>(channel > 0 ? channel - 1 : 0), '0') + "1";
  script.Say("Motion anywhere in the picture (one area over the whole 640 x 480 grid) on channel " +
             std::to_string(channel) + "; this recorder model takes no mask or sensitivity.");
  KivaraVMDSearchCtlInfo info{};
  info.pszCamera = selection.c_str();
  info.pszStartTime = kFrom;
  info.pszEndTime = kTo;
  info.lSensitive1 = 2;
  // The area's start is left at 0 by the initialization, so it reaches from 0,0 to the full grid
  // size given below.
  info.lEndH1 = 640;
  info.lEndV1 = 480;
  info.lHSize = 640;
  info.lVSize = 480;
  CKivaraSearchResultEx result;
  const std::size_t mark = LogMark(sim);
  script.Result(recorder, "recorder.VMDSearchOperationEx({channel " + std::to_string(channel) + ", area 1}, sync)",
                recorder.VMDSearchOperationEx(info, 0, nullptr, &result));
  script.ShowRequests(sim, mark, {"/cgi-bin/search.cgi"});
  ShowResults(script, result, 5);
  script.Check(!motion.empty() && result.GetListCount() == static_cast<long>(motion.size()),
               "the " + std::to_string(motion.size()) + " events with motion on that channel");
}

// Carries the result count from the library's callback to the waiting thread. -1 stands for no
// callback yet, which keeps it apart from a search that ended with 0 results.
class Completion : public IAppDeviceCB {
 public:
  long OnSearchEx(long count) override {
    std::lock_guard<std::mutex> lock(mu_);
    count_ = count;
    cv_.notify_all();
    return 0;
  }
  long Wait(int timeout_ms) {
    std::unique_lock<std::mutex> lock(mu_);
    // The predicate also covers a callback that came before the wait began. After a timeout the
    // count is still -1.
    cv_.wait_for(lock, std::chrono::milliseconds(timeout_ms), [this] { return count_ >= 0; });
    return count_;
  }

 private:
  std::mutex mu_;
  std::condition_variable cv_;
  long count_ = -1;
};

// The worker is given pointers to result and completion, which are locals here, so the callback
// has to be awaited before the function returns. The pace must be changed before the search
// starts, or it could finish before the cancel.
void CancelledSearch(DemoScript& script, CKivara& recorder, sim::SimDevice& sim) {
  script.Section("Cancelling a search (SearchCancel)");
  script.Say("The simulator now keeps reporting the search as running; the search runs on a worker.");
  sim.model().SetSearchPace(1000000, 0);
  KivaraSearchCtlInfo info{};
  info.pszCamera = "1";
  info.pszStartTime = kFrom;
  info.pszEndTime = kTo;
  info.lManual = 1;
  CKivaraSearchResultEx result;
  Completion completion;
  script.Result(recorder, "recorder.SearchOperationEx({\"1\", span, manual}, async, &callback)",
                recorder.SearchOperationEx(info, 1, &completion, &result));
  script.ExpectError(recorder, "recorder.SearchOperationEx(...) while it runs",
                     recorder.SearchOperationEx(info, 0, nullptr, &result), kivara::error::kAlreadyRunning);
  const auto before = std::chrono::steady_clock::now();
  script.Result(recorder, "recorder.SearchCancel()", recorder.SearchCancel());
  const long ms = static_cast<long>(
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - before).count());
  const long count = completion.Wait(5000);
  script.Say("SearchCancel returned after " + std::to_string(ms) + " ms; OnSearchEx(" + std::to_string(count) + ")");
  // 2000 ms is less than one 3 s polling step, so a cancel within it did not sit out a whole step.
  // The count of 0 also proves that the callback came, as a timeout would give -1.
  script.Check(ms < 2000 && count == 0 && result.GetListCount() == 0,
               "the search ended at once, with no result, without waiting for the device");
  // Lets searches finish at the first look again for whatever uses this recorder next.
  sim.model().SetSearchPace(0, 0);
}

}  // namespace

void DemoSearch(DemoScript& script, CKivara& recorder, sim::SimDevice& recorder_sim) {
  // The simulated recorder reports each search done at the first look.
  recorder_sim.model().SetSearchPace(0, 0);
  EventSearch(script, recorder, recorder_sim);
  MotionSearch(script, recorder, recorder_sim);
  CancelledSearch(script, recorder, recorder_sim);
}

}  // namespace tarn::tool
