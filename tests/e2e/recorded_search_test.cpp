// The searches against the stateful simulated recorders: the events they
// hold are found by span, channel and kind, paged 16 at a time, and the
// motion search finds the events with motion in its areas.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kivara/kivara.h"
#include "sim/sim_console.h"
#include "sim/sim_device.h"
#include "support/kivara_test_util.h"
#include "support/search_timing.h"
#include "support/sim_session.h"

namespace tarn::testing {
namespace {

struct Recorder : SimSession {
  Recorder(sim::Family family, const char* model) : SimSession(family, model) { device.ClearRequestLog(); }
  // The search and list requests of the last search, TEMP masked.
  int CountOf(const std::string& needle) const {
    int n = 0;
    for (const auto& r : device.RequestLog()) {
      if (!r.Header("Authorization").empty() && r.target.find(needle) != std::string::npos) ++n;
    }
    return n;
  }
  ScopedSearchTiming timing;
};

sim::RecordedEvent Event(const char* kind, int channel, const char* date, const char* time, int seconds) {
  sim::RecordedEvent e;
  e.kind = kind;
  e.channel = channel;
  e.start = *sim::ParseDisplayTime(date, time);
  e.duration = seconds;
  return e;
}

KivaraSearchCtlInfo Span(const char* camera, const char* from, const char* to) {
  KivaraSearchCtlInfo info{};
  info.pszCamera = camera;
  info.pszStartTime = from;
  info.pszEndTime = to;
  return info;
}

// Every seeded event of a Brisk recorder, newest first, over three pages,
// with the count reported not ready once and the search running for a few
// status requests.
TEST(RecordedSearchTest, FindsTheRecordersEventsNewestFirst) {
  Recorder r(sim::Family::kBrisk, "BRK-1650");
  ASSERT_TRUE(r.ok);
  ASSERT_TRUE(r.device.model().ClearEvents());
  ASSERT_TRUE(r.device.model().AddGeneratedEvents(40));
  ASSERT_TRUE(r.device.model().SetSearchPace(3, 2));
  KivaraSearchCtlInfo info = Span("1111111111111111", "2026/01/01 00:00:00", "2026/02/01 00:00:00");
  info.lManual = info.lSchedule = info.lEmergency = info.lTrm = info.lCom = info.lVmd = info.lVideoLoss = 1;
  CKivaraSearchResultEx result;
  ASSERT_EQ(r.kivara.SearchOperationEx(info, 0, nullptr, &result), 0) << LastErrorOf(r.kivara).text;
  ASSERT_EQ(result.GetListCount(), 40);
  EXPECT_EQ(r.CountOf("search.cgi?PC=QT84"), 4);  // 3 running, 1 done
  EXPECT_EQ(r.CountOf("PAGE=TOP"), 1);
  EXPECT_EQ(r.CountOf("PAGE=PREV"), 2);
  EXPECT_EQ(r.CountOf("sdk_searchrslt.html"), 2 + 3);  // two "*" answers, then three pages
  EXPECT_EQ(r.CountOf("KIND=CLEAR"), 1);

  std::string previous = "9999";
  for (long i = 1; i <= 40; ++i) {
    KivaraSearchResultEx item;
    ASSERT_EQ(result.GetResult(i, &item), 0);
    EXPECT_LT(std::string(item.szStartTime), previous) << i;
    previous = item.szStartTime;
  }
}

// An event added to the recorder comes back with its channel, kind, end,
// duration and number; kinds and channels not asked for stay out.
TEST(RecordedSearchTest, DeliversAnAddedEventAsRecorded) {
  Recorder r(sim::Family::kFlint, "FLT-1610");
  ASSERT_TRUE(r.ok);
  ASSERT_TRUE(r.device.model().AddEvent(Event("INTRUDER", 3, "2030/06/01", "12:00:00", 125)));
  ASSERT_TRUE(r.device.model().AddEvent(Event("MANUAL", 3, "2030/06/01", "12:30:00", 0)));
  ASSERT_TRUE(r.device.model().AddEvent(Event("INTRUDER", 2, "2030/06/01", "12:10:00", 60)));
  const int id = 41;  // after the 40 seeded events
  KivaraSearchCtlInfo info = Span("0010", "2030/06/01 00:00:00", "2030/06/02 00:00:00");
  info.lIntruder = 1;
  CKivaraSearchResultEx result;
  ASSERT_EQ(r.kivara.SearchOperationEx(info, 0, nullptr, &result), 0) << LastErrorOf(r.kivara).text;
  ASSERT_EQ(result.GetListCount(), 1);
  KivaraSearchResultEx item;
  ASSERT_EQ(result.GetResult(1, &item), 0);
  EXPECT_STREQ(item.szStartTime, "2030/06/01 12:00:00");
  EXPECT_STREQ(item.szEndTime, "2030/06/01 12:02:05");
  EXPECT_EQ(item.lDuration, 125);
  EXPECT_EQ(item.lField2, 3);
  EXPECT_STREQ(item.szField3, "INTRUD");
  EXPECT_EQ(item.lField6, id);
  EXPECT_EQ(item.lField9, 0);

  // An event without a duration comes as a short line.
  info.lIntruder = 0;
  info.lManual = 1;
  CKivaraSearchResult plain;
  ASSERT_EQ(r.kivara.SearchOperation(info, 0, nullptr, &plain), 0) << LastErrorOf(r.kivara).text;
  ASSERT_EQ(plain.GetListCount(), 1);
  KivaraSearchResult manual;
  ASSERT_EQ(plain.GetResult(1, &manual), 0);
  EXPECT_STREQ(manual.szStartTime, "2030/06/01 12:30:00");
  EXPECT_STREQ(manual.szEndTime, manual.szStartTime);
  EXPECT_STREQ(manual.szField3, "MANUAL");
  EXPECT_EQ(r.CountOf("KIND=CLEAR"), 0);  // Flint recorders have no clear request
}

// The motion search finds the events whose motion lies in an area that is
// on, per family with its own start request; the area number comes back in
// field 9.
TEST(RecordedSearchTest, MotionSearchFindsMotionInTheAreas) {
  struct Case {
    sim::Family family;
    const char* model;
    const char* kind;
  } cases[] = {{sim::Family::kBrisk, "BRK-1650", "VMD"},
               {sim::Family::kFlint, "FLT-1610", "VMD"},
               {sim::Family::kCobalt, "CBT-1612", "CAMALM"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.model);
    Recorder r(c.family, c.model);
    ASSERT_TRUE(r.ok);
    ASSERT_TRUE(r.device.model().ClearEvents());
    sim::RecordedEvent left = Event(c.kind, 2, "2030/06/01", "10:00:00", 30);
    left.motion = sim::MotionArea{0, 0, 3, 3};  // top left
    sim::RecordedEvent right = Event(c.kind, 2, "2030/06/01", "11:00:00", 30);
    right.motion = sim::MotionArea{12, 12, 15, 15};  // bottom right
    sim::RecordedEvent still = Event(c.kind, 2, "2030/06/01", "12:00:00", 30);
    ASSERT_TRUE(r.device.model().AddEvent(left));
    ASSERT_TRUE(r.device.model().AddEvent(right));
    ASSERT_TRUE(r.device.model().AddEvent(still));

    KivaraVMDSearchCtlInfo info{};
    info.pszCamera = "01";
    info.pszStartTime = "2030/06/01 00:00:00";
    info.pszEndTime = "2030/06/02 00:00:00";
    info.lHSize = 320;
    info.lVSize = 240;
    // Area 1 off over the whole picture; area 2 on over the bottom right
    // quarter.
    info.lEndH1 = 320;
    info.lEndV1 = 240;
    info.lSensitive2 = 2;
    info.lStartH2 = 200;
    info.lStartV2 = 150;
    info.lEndH2 = 320;
    info.lEndV2 = 240;
    CKivaraSearchResultEx result;
    ASSERT_EQ(r.kivara.VMDSearchOperationEx(info, 0, nullptr, &result), 0) << LastErrorOf(r.kivara).text;
    ASSERT_EQ(result.GetListCount(), 1);
    KivaraSearchResultEx item;
    ASSERT_EQ(result.GetResult(1, &item), 0);
    EXPECT_STREQ(item.szStartTime, "2030/06/01 11:00:00");
    EXPECT_EQ(item.lField2, 2);
    EXPECT_EQ(item.lField9, 2);

    // With area 1 on too, both events with motion.
    info.lSensitive1 = 1;
    result.Clear();
    ASSERT_EQ(r.kivara.VMDSearchOperationEx(info, 0, nullptr, &result), 0) << LastErrorOf(r.kivara).text;
    EXPECT_EQ(result.GetListCount(), 2);
  }
}

// Events added from the console are found by the next search; commands the
// recorder cannot carry out are refused and add nothing.
TEST(RecordedSearchTest, ConsoleAddsEventsThatSearchesFind) {
  Recorder r(sim::Family::kBrisk, "BRK-1650");
  ASSERT_TRUE(r.ok);
  sim::SimConsole console({&r.device});
  ASSERT_TRUE(console.Execute("events 1 clear").ok);
  ASSERT_TRUE(console.Execute("event 1 vmd 5 2031/02/03 04:05:06 130 12 12 15 15").ok);
  ASSERT_TRUE(console.Execute("event 1 MANUAL 5 2031/02/03 05:00:00 0").ok);
  const char* refused[] = {
      "event 1 intruder 5 2031/02/03 04:05:06 10",      // not a kind of this family
      "event 1 vmd 17 2031/02/03 04:05:06 10",          // no channel 17
      "event 1 vmd 5 2031/02/30x 04:05:06 10",          // no date
      "event 1 vmd 5 2031/02/03 04:05:06 60000",        // longer than 999:59
      "event 1 vmd 5 2031/02/03 04:05:06 10 0 0 16 3",  // beyond the 16 x 16 grid
      "event 1 vmd 5 2031/02/03 04:05:06",              // no duration
  };
  for (const char* command : refused) EXPECT_FALSE(console.Execute(command).ok) << command;
  EXPECT_EQ(r.device.model().State().recorded.events.size(), 2u);

  KivaraVMDSearchCtlInfo vmd{};
  vmd.pszCamera = "00001";
  vmd.pszStartTime = "2031/02/03 00:00:00";
  vmd.pszEndTime = "2031/02/04 00:00:00";
  vmd.lSensitive1 = 3;
  vmd.lStartH1 = 500;
  vmd.lStartV1 = 400;
  vmd.lEndH1 = 640;
  vmd.lEndV1 = 480;
  vmd.lHSize = 640;
  vmd.lVSize = 480;
  CKivaraSearchResultEx result;
  ASSERT_EQ(r.kivara.VMDSearchOperationEx(vmd, 0, nullptr, &result), 0) << LastErrorOf(r.kivara).text;
  ASSERT_EQ(result.GetListCount(), 1);
  KivaraSearchResultEx item;
  ASSERT_EQ(result.GetResult(1, &item), 0);
  EXPECT_STREQ(item.szStartTime, "2031/02/03 04:05:06");
  EXPECT_STREQ(item.szEndTime, "2031/02/03 04:07:16");
  EXPECT_EQ(item.lDuration, 130);
  EXPECT_EQ(item.lField2, 5);
}

}  // namespace
}  // namespace tarn::testing
