// SearchOperation and SearchOperationEx against a scripted recorder: check
// order, start requests per family, the request sequence, paging and what
// the container receives.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "core/error_code.h"
#include "search_fixture.h"

namespace tarn::testing {
namespace {

// Builds the negative value that the last error holds. The default stage fits a search refused
// before it starts; failures while it runs use Stage::k2. The cast comes before the minus, so the
// negation is done on a signed long.
long Code(Fn fn, uint32_t detail, Lead lead = Lead::k2, Stage stage = Stage::k1) {
  return -static_cast<long>(ErrorCodeOf(lead, stage, fn, detail));
}

// Item i starts at second i % 60 and carries the number i + 1. Start times repeat after 60 items,
// so the number is what tells items apart. The modulo also keeps the text at 12 digits, which fits
// the buffer of 16 with its terminator.
std::vector<std::string> ManyItems(int n) {
  std::vector<std::string> items;
  for (int i = 0; i < n; ++i) {
    char start[16];
    std::snprintf(start, sizeof(start), "0903150806%02d", i % 60);
    items.push_back(LongItem(start, i + 1, "MANUAL", 7, "090315081000", "3:07", 9));
  }
  return items;
}

// The targets below are compared as whole strings, so the order of the parameters is part of what
// the tests fix.
const std::string kStatus = "/cgi-bin/search.cgi?PC=QT84&UID=UID0001&OPERATE=1&HTML=sdk_searchstat.html&TEMP=N";
const std::string kTop = "/cgi-bin/list.cgi?PC=QT84&UID=UID0001&PAGE=TOP&OPERATE=1&HTML=sdk_searchstat.html&TEMP=N";
// Moves the list on by one page; the page itself is then fetched with kResult.
const std::string kPrev = "/cgi-bin/list.cgi?PC=QT84&UID=UID0001&PAGE=PREV&OPERATE=1&HTML=sdk_searchstat.html&TEMP=N";
const std::string kListStatus = "/cgi-bin/list.cgi?PC=QT84&UID=UID0001&OPERATE=1&HTML=sdk_searchstat.html&TEMP=N";
const std::string kResult = "/cgi-bin/list.cgi?PC=QT84&UID=UID0001&HTML=sdk_searchrslt.html&TEMP=N";
const std::string kClear = "/cgi-bin/search.cgi?UID=UID0001&KIND=CLEAR&TEMP=N";

// Forty items at 16 per page take three pages of 16, 16 and 8: the first is opened with kTop, the
// other two with kPrev.
TEST(EventSearchTest, PagesThroughTheResultsAndClearsOnBrisk) {
  SearchSession s(0, "BRK-1650");
  ASSERT_TRUE(s.ok);
  s.device.Change([](SearchDevice::Script& script) {
    script.items = ManyItems(40);
    // Two polls answer that the search is still running and the third that it is done, hence three
    // kStatus requests in the expected sequence.
    script.running_polls = 2;
  });
  CKivaraSearchResultEx result;
  ASSERT_EQ(s.kivara.SearchOperationEx(BasicSearch(), 0, nullptr, &result), 0) << LastErrorOf(s.kivara).text;
  ASSERT_EQ(result.GetListCount(), 40);
  KivaraSearchResultEx r;
  // Results are numbered from 1. Item 17 is the first one on the second page, so it would be wrong
  // if paging skipped or repeated an item.
  ASSERT_EQ(result.GetResult(17, &r), 0);
  EXPECT_EQ(r.lField2, 17);
  EXPECT_STREQ(r.szStartTime, "2009/03/15 08:06:16");
  EXPECT_STREQ(r.szEndTime, "2009/03/15 08:10:00");
  EXPECT_STREQ(r.szField3, "MANUAL");
  // The device sends "3:07", which is 3 * 60 + 7 seconds.
  EXPECT_EQ(r.lDuration, 187);
  EXPECT_EQ(r.lField6, 7);
  EXPECT_EQ(r.lField9, 9);
  ASSERT_EQ(result.GetResult(40, &r), 0);
  EXPECT_EQ(r.lField2, 40);

  const std::vector<std::string> expected = {
      "/cgi-bin/search.cgi?UID=UID0001&KIND=EVENT&STARTTIME=090315080559&ENDTIME=090316000000&CAM=1&EMERGENCY=OFF"
      "&MANUAL=ON&SCHEDULE=OFF&TRM=OFF&COM=OFF&VMD=OFF&LOSS=OFF&TEXT=NOP&TEMP=N",
      kStatus,
      kStatus,
      kStatus,
      kTop,
      kResult,
      kPrev,
      kResult,
      kPrev,
      kResult,
      kClear,
  };
  // The clear request comes last, after the final page has been read.
  EXPECT_EQ(s.device.SearchTargets(), expected);
}

TEST(EventSearchTest, PlainSearchDeliversThePlainRecordAndNoClearOffBrisk) {
  SearchSession s(4, "FLT-1610");
  ASSERT_TRUE(s.ok);
  s.device.Change([](SearchDevice::Script& script) {
    script.items = {ShortItem("091231235958", 3, "SCHEDULE_X", 4)};
    // The list is still being prepared when the first page is asked for.
    script.list_state = "STATUS:1\r\n";
  });
  CKivaraSearchResult result;
  ASSERT_EQ(s.kivara.SearchOperation(BasicSearch(), 0, nullptr, &result), 0) << LastErrorOf(s.kivara).text;
  ASSERT_EQ(result.GetListCount(), 1);
  KivaraSearchResult r;
  ASSERT_EQ(result.GetResult(1, &r), 0);
  EXPECT_EQ(r.lField2, 3);
  EXPECT_STREQ(r.szStartTime, "2009/12/31 23:59:58");
  EXPECT_STREQ(r.szEndTime, "2009/12/31 23:59:58");  // a short line ends where it starts
  EXPECT_STREQ(r.szField3, "SCHEDUL");               // seven characters at most
  // The plain record has this member too, but the 4 sent with the short item does not end up in
  // it.
  EXPECT_EQ(r.lField9, 0);
  const std::vector<std::string> targets = s.device.SearchTargets();
  // Start, status, top, list status and result make five. A clear request after them, as the Brisk
  // recorder gets, would be a sixth.
  ASSERT_EQ(targets.size(), 5u);
  // The start request is left out here because StartRequestPerFamily compares it in full.
  EXPECT_EQ(std::vector<std::string>(targets.begin() + 1, targets.end()),
            (std::vector<std::string>{kStatus, kTop, kListStatus, kResult}));
}

// Each step repairs the check that failed in the step before; the next
// check in order must then fail, until the search is accepted.
TEST(EventSearchTest, ChecksRunInOrder) {
  SearchSession s(0, "BRK-1650");
  ASSERT_TRUE(s.ok);
  SearchCallback callback;
  CKivaraSearchResultEx result;
  KivaraSearchCtlInfo info{};
  // No channel is selected, lManual is out of range, and the times, callback and container are
  // missing, so several checks could fail from the beginning. The code that comes back shows which
  // one runs first.
  info.pszCamera = "0000";
  info.lManual = 2;
  info.lTrm = 0;
  int async = 2;
  IAppDeviceCB* cb = nullptr;
  CKivaraSearchResultEx* container = nullptr;
  // The repairs add up, since they change the same info, async, cb and container; a step moved or
  // removed changes what the later ones see. Both lengths are checked before either layout: the
  // start "2009-03/15 08:05:59" has 19 characters, so the missing end fails first with 313, and
  // the wrong dash is reported as 653 once an end is set. The equal times then give 618.
  struct Step {
    std::function<void()> repair;
    uint32_t detail;  // 0: accepted
  };
  const Step steps[] = {
      {[] {}, 311},
      {[&] { info.pszCamera = "01"; }, 312},
      {[&] { info.pszStartTime = "2009/03/15 08:05:5"; }, 312},  // 18 characters
      {[&] { info.pszStartTime = "2009-03/15 08:05:59"; }, 313},
      {[&] { info.pszEndTime = "2009/03/15 08:05:59"; }, 653},
      {[&] { info.pszStartTime = "2009/03/15 08:05:59"; }, 618},
      {[&] { info.pszEndTime = "2035/01/01 00:00:00"; }, 619},
      {[&] { info.pszEndTime = "2034/12/31 23:59:59"; }, 314},
      {[&] { info.lManual = 0, info.lTrm = 2; }, 317},
      {[&] { info.lTrm = 0, info.lReserved1 = 2; }, 319},
      {[&] { info.lReserved1 = 0, info.lReserved17 = -1; }, 319},
      {[&] { info.lReserved17 = 0; }, 320},
      {[&] { async = 1; }, 330},
      {[&] { cb = &callback; }, 614},
      {[&] { info.lCamAlm = 1; }, 340},
      {[&] { container = &result; }, 0},
  };
  int n = 0;
  for (const Step& step : steps) {
    SCOPED_TRACE(n++);
    step.repair();
    const long rc = s.kivara.SearchOperationEx(info, async, cb, container);
    // The call itself returns just -1; the detail has to be read from the last error. A refused
    // search must not have sent any search request to the recorder.
    if (step.detail != 0) {
      EXPECT_EQ(rc, -1);
      EXPECT_EQ(LastErrorOf(s.kivara).code, Code(Fn::kSearchOperationEx, step.detail));
      EXPECT_TRUE(s.device.SearchTargets().empty());
    } else {
      EXPECT_EQ(rc, 0);
    }
  }
  // The accepted search runs with async set to 1, so its end arrives through the callback. Waiting
  // here keeps callback and container alive until then.
  ASSERT_TRUE(callback.WaitFor(1, 5000));
  EXPECT_EQ(callback.Kind(), "searchex");
  // Fifteen refused calls and one accepted call leave exactly one start request.
  EXPECT_EQ(s.device.StartTargets().size(), 1u);
}

TEST(EventSearchTest, RefusedOffRecordersAndWhenNotLoggedIn) {
  CKivaraSearchResult result;
  {
    // Never logged in, which is reported as 601 before the device type could matter.
    CKivara idle;
    EXPECT_EQ(idle.SearchOperation(BasicSearch(), 0, nullptr, &result), -1);
    EXPECT_EQ(LastErrorOf(idle).code, Code(Fn::kSearchOperation, 601));
    // No parameters: the family is the default one, a recorder.
    EXPECT_EQ(idle.SearchCancel(), -1);
    EXPECT_EQ(LastErrorOf(idle).code, Code(Fn::kSearchCancel, 642));
  }
  // Device type 2 is not a recorder, so both calls fail with 604; the cancel is refused for the
  // type before anything asks whether a search is running.
  SearchSession camera(2, "CM-104");
  ASSERT_TRUE(camera.ok);
  EXPECT_EQ(camera.kivara.SearchOperation(BasicSearch(), 0, nullptr, &result), -1);
  EXPECT_EQ(LastErrorOf(camera.kivara).code, Code(Fn::kSearchOperation, 604));
  EXPECT_EQ(camera.kivara.SearchCancel(), -1);
  EXPECT_EQ(LastErrorOf(camera.kivara).code, Code(Fn::kSearchCancel, 604));
  // On a recorder the type check passes, and the cancel fails with 642 because no search was
  // started.
  SearchSession recorder(1, "CBT-6407");
  ASSERT_TRUE(recorder.ok);
  EXPECT_EQ(recorder.kivara.SearchCancel(), -1);
  EXPECT_EQ(LastErrorOf(recorder.kivara).code, Code(Fn::kSearchCancel, 642));
}

TEST(EventSearchTest, StartRequestPerFamily) {
  struct Case {
    // The device type decides which switches the request carries. Type 0 sends VMD and LOSS and no
    // BASECH, type 1 sends CAMALM, and type 4 adds VMD, VIDEOLOSS and the further detection
    // switches to CAMALM.
    long type;
    const char* model;
    std::function<void(KivaraSearchCtlInfo&)> set;
    const char* start;
    // Set where part of the request is dropped but the search still runs.
    bool reports_617;
  };
  const Case cases[] = {
      {0, "BRK-1650",
       [](KivaraSearchCtlInfo& i) {
         i.lManual = 0;
         i.lCamAlm = 1;  // the Brisk recorder finds camera alarms as VMD
         i.lEmergency = 1;
         i.lVideoLoss = 1;
       },
       "/cgi-bin/search.cgi?UID=UID0001&KIND=EVENT&STARTTIME=090315080559&ENDTIME=090316000000&CAM=1&EMERGENCY=ON"
       "&MANUAL=OFF&SCHEDULE=OFF&TRM=OFF&COM=OFF&VMD=ON&LOSS=ON&TEXT=NOP&TEMP=N",
       false},
      {0, "BRK-1650",
       [](KivaraSearchCtlInfo& i) {
         i.pszCamera = "01";
         i.lSchedule = 1;
         i.lTrm = 1;
         i.lCom = 1;
       },
       "/cgi-bin/search.cgi?UID=UID0001&KIND=EVENT&STARTTIME=090315080559&ENDTIME=090316000000&CAM=01&EMERGENCY=OFF"
       "&MANUAL=ON&SCHEDULE=ON&TRM=ON&COM=ON&VMD=OFF&LOSS=OFF&TEXT=NOP&TEMP=N",
       false},
      {1, "CBT-6407",
       [](KivaraSearchCtlInfo& i) {
         // With no other event kind chosen, the backup search replaces the whole list of switches
         // by SDBACKUP=ON. In the next case lManual stays on: the ordinary switches are sent, the
         // backup choice is left out, and 617 is reported.
         i.lManual = 0;
         i.lSdBackup = 1;
       },
       "/cgi-bin/search.cgi?UID=UID0001&BASECH=0&KIND=EVENT&STARTTIME=090315080559&ENDTIME=090316000000&CAM=1"
       "&SDBACKUP=ON&TEMP=N",
       false},
      {1, "CBT-6407", [](KivaraSearchCtlInfo& i) { i.lSdBackup = 1; },
       "/cgi-bin/search.cgi?UID=UID0001&BASECH=0&KIND=EVENT&STARTTIME=090315080559&ENDTIME=090316000000&CAM=1"
       "&EMERGENCY=OFF&MANUAL=ON&SCHEDULE=OFF&TRM=OFF&COM=OFF&CAMALM=OFF&TEXT=NOP&TEMP=N",
       true},
      {4, "FLT-1610",
       [](KivaraSearchCtlInfo& i) {
         i.lVmd = 1;
         i.lVector = 1;
         i.lSceneChg = 1;
         i.lVideoLoss = 1;
       },
       "/cgi-bin/search.cgi?UID=UID0001&BASECH=0&KIND=EVENT&STARTTIME=090315080559&ENDTIME=090316000000&CAM=1"
       "&EMERGENCY=OFF&MANUAL=ON&SCHEDULE=OFF&TRM=OFF&COM=OFF&CAMALM=OFF&VMD=ON&VIDEOLOSS=ON&INTRUDER=OFF"
       "&TAIRYU=OFF&REMOVE=OFF&CAMTRM=OFF&VECTOR=ON&SCENECHG=ON&TEXT=NOP&TEMP=N",
       false},
      // Characters that would change the query travel percent-encoded.
      {4, "FLT-1610", [](KivaraSearchCtlInfo& i) { i.pszCamera = "1&X=#"; },
       "/cgi-bin/search.cgi?UID=UID0001&BASECH=0&KIND=EVENT&STARTTIME=090315080559&ENDTIME=090316000000"
       "&CAM=1%26X%3D%23&EMERGENCY=OFF&MANUAL=ON&SCHEDULE=OFF&TRM=OFF&COM=OFF&CAMALM=OFF&VMD=OFF&VIDEOLOSS=OFF"
       "&INTRUDER=OFF&TAIRYU=OFF&REMOVE=OFF&CAMTRM=OFF&VECTOR=OFF&SCENECHG=OFF&TEXT=NOP&TEMP=N",
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.start);
    SearchSession s(c.type, c.model);
    ASSERT_TRUE(s.ok);
    RecordingListener errors;
    s.kivara.SetOnErrorListener(&errors);
    // Each case starts again from the basic search, whose manual events are on; cases that want
    // them off have to say so.
    KivaraSearchCtlInfo info = BasicSearch();
    c.set(info);
    CKivaraSearchResult result;
    // Even the case that reports 617 returns 0, so a caller learns of the dropped choice only from
    // the listener or the last error.
    ASSERT_EQ(s.kivara.SearchOperation(info, 0, nullptr, &result), 0) << LastErrorOf(s.kivara).text;
    EXPECT_EQ(s.device.StartTargets(), std::vector<std::string>{c.start});
    if (c.reports_617) {
      EXPECT_EQ(LastErrorOf(s.kivara).code, Code(Fn::kSearchOperation, 617));
      ASSERT_EQ(errors.CallsOf("error").size(), 1u);
      EXPECT_EQ(errors.CallsOf("error")[0].a, Code(Fn::kSearchOperation, 617));
    } else {
      EXPECT_TRUE(errors.CallsOf("error").empty());
    }
  }
}

// The channel selection is cut to the recorder's channel count: a "1"
// beyond it selects nothing.
TEST(EventSearchTest, SelectionIsCutToTheChannelCount) {
  SearchSession s(0, "BRK-0950");  // nine channels
  ASSERT_TRUE(s.ok);
  KivaraSearchCtlInfo info = BasicSearch();
  // The one selected channel is the tenth. Cut to nine characters the text is all zeros, which
  // counts as no selection and gives 311.
  info.pszCamera = "0000000001";
  CKivaraSearchResult result;
  EXPECT_EQ(s.kivara.SearchOperation(info, 0, nullptr, &result), -1);
  EXPECT_EQ(LastErrorOf(s.kivara).code, Code(Fn::kSearchOperation, 311));
  // Now the ninth channel is selected too. It survives the cut while the tenth is dropped, so the
  // search is accepted.
  info.pszCamera = "0000000011";
  ASSERT_EQ(s.kivara.SearchOperation(info, 0, nullptr, &result), 0);
  ASSERT_EQ(s.device.StartTargets().size(), 1u);
  // The ampersands on both sides pin the length: a value of ten characters would not match.
  EXPECT_NE(s.device.StartTargets()[0].find("&CAM=000000001&"), std::string::npos);
}

TEST(EventSearchTest, ItemCountIsLimited) {
  struct Case {
    const char* count;
    int items;
    // Items the container must hold. The announced count decides, up to 3000: "0" reads none of
    // the five items, "3" reads three of 40, and "5000" stops at 3000. At 16 per page the 3000
    // need (3000 + 15) / 16 = 188 pages, while a count of 0 still costs one page, because the
    // count arrives with it.
    long read;
  } cases[] = {{"0", 5, 0}, {"5000", 3200, 3000}, {"3", 40, 3}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.count);
    SearchSession s(4, "FLT-1600");
    ASSERT_TRUE(s.ok);
    s.device.Change([&](SearchDevice::Script& script) {
      script.items = ManyItems(c.items);
      script.item_count = c.count;
    });
    CKivaraSearchResultEx result;
    ASSERT_EQ(s.kivara.SearchOperationEx(BasicSearch(), 0, nullptr, &result), 0) << LastErrorOf(s.kivara).text;
    EXPECT_EQ(result.GetListCount(), c.read);
    // One result page per 16 items, at least one.
    EXPECT_EQ(s.device.Count("sdk_searchrslt"), std::max<long>(1, (c.read + 15) / 16));
  }
}

// Device answers that never lead anywhere end the search with an error
// after a bounded number of requests.
TEST(EventSearchTest, EndlessOrBrokenAnswersEndWithAnError) {
  struct Case {
    const char* name;
    std::function<void(SearchDevice::Script&)> set;
    uint32_t detail;
    // The request whose number is checked. It is empty for the search that never ends, because how
    // often the status is polled there depends on time and not on a fixed number.
    const char* counted;
    int requests;  // of `counted`
  };
  // A count that never becomes ready is given up after five pages. A page without item lines or
  // with a count such as "5x" fails at once, after one request. An unknown list state fails with
  // 639 before any result page is fetched.
  const Case cases[] = {
      {"count never ready", [](SearchDevice::Script& s) { s.not_ready_pages = 1000; }, 709, "sdk_searchrslt", 5},
      {"pages without items",
       [](SearchDevice::Script& s) { s.result_page = "MAX_ITEM_NO:5\r\nITEM_DATA=1,090315080559,1,MANUAL,0\r\n"; }, 709,
       "sdk_searchrslt", 3},
      {"no item lines", [](SearchDevice::Script& s) { s.result_page = "MAX_ITEM_NO:5\r\n"; }, 709, "sdk_searchrslt", 1},
      {"count not a number", [](SearchDevice::Script& s) { s.result_page = "MAX_ITEM_NO:5x\r\nITEM_DATA\r\n"; }, 709,
       "sdk_searchrslt", 1},
      {"search never done", [](SearchDevice::Script& s) { s.running_polls = 1 << 30; }, 709, "", 0},
      {"unknown list state", [](SearchDevice::Script& s) { s.list_state = "BUSY\r\n"; }, 639, "sdk_searchrslt", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SearchSession s(0, "BRK-1650");
    ASSERT_TRUE(s.ok);
    SearchTiming timing = FastTiming();
    // Ends the polling of the search that never finishes after a tenth of a second; with 1 << 30
    // running answers scripted, nothing else would stop it.
    timing.poll_limit_ms = 100;
    SearchService::SetTimingForTesting(timing);
    s.device.Change([&](SearchDevice::Script& script) {
      // The healthy items go in first, so that the case can then break one part of the script.
      script.items = ManyItems(5);
      c.set(script);
    });
    CKivaraSearchResultEx result;
    EXPECT_EQ(s.kivara.SearchOperationEx(BasicSearch(), 0, nullptr, &result), -1);
    // The start was accepted and the failure came later, so the code carries Stage::k2 instead of
    // the default used for refused calls.
    EXPECT_EQ(LastErrorOf(s.kivara).code, Code(Fn::kSearchOperationEx, c.detail, Lead::k2, Stage::k2));
    if (*c.counted != '\0') {
      EXPECT_EQ(s.device.Count(c.counted), c.requests);
    }
    // The error ending clears the device's search too.
    EXPECT_EQ(s.device.SearchTargets().back(), kClear);
  }
}

}  // namespace
}  // namespace tarn::testing
