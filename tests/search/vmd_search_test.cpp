// VMDSearchOperationEx against a scripted recorder: check order, the start
// request per family with its grid, mask and sensitivity conversions.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "core/error_code.h"
#include "search/search_conditions.h"
#include "search/search_urls.h"
#include "search_fixture.h"

namespace tarn::testing {
namespace {

// The session reports an error as a negative number, so the expected detail is built into a full
// code and then negated. The cast comes before the minus so that the negation is done on a signed
// long.
long Code(uint32_t detail) {
  return -static_cast<long>(ErrorCodeOf(Lead::k2, Stage::k1, Fn::kVMDSearchOperationEx, detail));
}

// Starts with all arguments wrong at once and repairs them one at a time. The code returned after
// each repair shows which check comes next, so a check that moved would report its detail at the
// wrong step.
TEST(VmdSearchTest, ChecksRunInOrder) {
  SearchSession s(4, "FLT-1610");
  ASSERT_TRUE(s.ok);
  SearchCallback callback;
  CKivaraSearchResultEx result;
  // Value-initialised, so edges and sensitivities not set below are 0 and cannot trip a check
  // ahead of the intended one.
  KivaraVMDSearchCtlInfo info{};
  info.pszCamera = "0110";
  info.pszStartTime = "2009/03/15 08:05:59";
  info.pszEndTime = "2009/03/15 08:05:59";
  info.lMask = 4;
  info.lHSize = 640;
  info.lVSize = 480;
  info.lSensitive1 = 4;
  // One past lVSize, while lSensitive2 stays 0: an area that is switched off still has its edges
  // checked.
  info.lEndV2 = 481;
  info.lSensitive3 = 4;
  info.lStartH4 = -1;
  // Neither 0 nor 1. It is refused with 320 once the areas pass; asynchronous mode with a null
  // callback then gives 330, and a null container 340.
  int async = 2;
  IAppDeviceCB* cb = nullptr;
  CKivaraSearchResultEx* container = nullptr;
  struct Step {
    std::function<void()> repair;
    uint32_t detail;
  };
  // Each detail is the one expected after its own repair, and the repairs add up, so the order of
  // the rows matters. In the camera string, two 1s give 646, none gives 311 and exactly one
  // passes. The equal start and end times then give 618.
  const Step steps[] = {
      {[] {}, 646},
      {[&] { info.pszCamera = "0000"; }, 311},
      {[&] { info.pszCamera = "0001"; }, 618},
      {[&] { info.pszEndTime = "2035/01/01 00:00:00"; }, 619},
      {[&] { info.pszEndTime = "2009/03/16 00:00:00"; }, 314},
      {[&] { info.lMask = 3; }, 315},
      {[&] { info.lSensitive1 = 0; }, 316},  // area 2: bottom edge beyond the grid, area off
      {[&] { info.lEndV2 = 480; }, 317},     // area 3: sensitivity 4
      {[&] { info.lSensitive3 = 3; }, 318},  // area 4: left edge below 0
      {[&] { info.lStartH4 = 0; }, 320},
      {[&] { async = 1; }, 330},
      {[&] { cb = &callback; }, 340},
      {[&] { container = &result; }, 0},
  };
  int n = 0;
  for (const Step& step : steps) {
    SCOPED_TRACE(n++);
    step.repair();
    const long rc = s.kivara.VMDSearchOperationEx(info, async, cb, container);
    if (step.detail != 0) {
      EXPECT_EQ(rc, -1);
      EXPECT_EQ(LastErrorOf(s.kivara).code, Code(step.detail));
      // The checks run before anything is sent: a refused call leaves no search request at the
      // device.
      EXPECT_TRUE(s.device.SearchTargets().empty());
    } else {
      EXPECT_EQ(rc, 0);
    }
  }
  // The accepted search is asynchronous and uses callback and result, which are destroyed before
  // the session, so the test waits for the completion before leaving the scope.
  ASSERT_TRUE(callback.WaitFor(1, 5000));
  EXPECT_EQ(callback.Kind(), "searchex");
}

TEST(VmdSearchTest, AreaEdgeRules) {
  struct Case {
    std::function<void(KivaraVMDSearchCtlInfo&)> set;
    uint32_t detail;
  };
  // Each row spoils one thing in an otherwise valid request. Edges may equal the grid size and
  // each other, so 640 to 640 passes and 641 does not. Area n reports 314 + n, for example 317 for
  // area 3.
  const Case cases[] = {
      {[](KivaraVMDSearchCtlInfo& i) { i.lEndH1 = i.lStartH1 = 640; }, 0},
      {[](KivaraVMDSearchCtlInfo& i) { i.lEndH1 = 641; }, 315},
      {[](KivaraVMDSearchCtlInfo& i) { i.lStartV1 = 241; }, 315},  // below its top edge
      {[](KivaraVMDSearchCtlInfo& i) { i.lStartV1 = -1; }, 315},
      {[](KivaraVMDSearchCtlInfo& i) { i.lSensitive1 = -1; }, 315},
      {[](KivaraVMDSearchCtlInfo& i) { i.lEndH2 = 700; }, 316},
      {[](KivaraVMDSearchCtlInfo& i) { i.lStartH3 = 5; }, 317},  // right edge 0 below left edge 5
      {[](KivaraVMDSearchCtlInfo& i) { i.lEndV4 = -1; }, 318},
      {[](KivaraVMDSearchCtlInfo& i) { i.lMask = -1; }, 314},
      {[](KivaraVMDSearchCtlInfo& i) { i.pszCamera = "11"; }, 646},
      {[](KivaraVMDSearchCtlInfo& i) { i.pszCamera = ""; }, 311},
      {[](KivaraVMDSearchCtlInfo& i) { i.pszEndTime = "2009/03/16 0:00:00"; }, 313},
  };
  SearchSession s(0, "BRK-1650");
  ASSERT_TRUE(s.ok);
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(n++);
    // A fresh copy for each row, so that no fault carries over to the next one.
    KivaraVMDSearchCtlInfo info = BasicVmdSearch();
    c.set(info);
    CKivaraSearchResultEx result;
    // A null callback is accepted here because the search is synchronous.
    const long rc = s.kivara.VMDSearchOperationEx(info, 0, nullptr, &result);
    if (c.detail == 0) {
      EXPECT_EQ(rc, 0) << LastErrorOf(s.kivara).text;
    } else {
      EXPECT_EQ(rc, -1);
      EXPECT_EQ(LastErrorOf(s.kivara).code, Code(c.detail));
    }
  }
}

TEST(VmdSearchTest, RefusedByModel) {
  struct Case {
    long type;
    const char* model;
  } cases[] = {{1, "CBT-1604"}, {1, "CBT-3202"}, {2, "CM-104"}, {3, "EN-202"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.model);
    SearchSession s(c.type, c.model);
    ASSERT_TRUE(s.ok);
    CKivaraSearchResultEx result;
    EXPECT_EQ(s.kivara.VMDSearchOperationEx(BasicVmdSearch(), 0, nullptr, &result), -1);
    EXPECT_EQ(LastErrorOf(s.kivara).code, Code(604));
    EXPECT_TRUE(s.device.SearchTargets().empty());
  }
  // A Cobalt model that has no start template (none that logs in today) is
  // refused before any request as well.
  SearchCallback callback;
  // Calls the check directly, since no session can be logged in with these models. It returns the
  // bare detail, not the negated full code.
  for (int32_t model : {0, 1, 9, 11, 14, 999}) {
    EXPECT_EQ(CheckVmdSearch(BasicVmdSearch(), 0, &callback, true, SearchTarget{1, model, 16}), 604u) << model;
  }
  // The counterpart: these model numbers pass all checks, which the function reports as 0.
  for (int32_t model : {7, 8, 12, 13}) {
    EXPECT_EQ(CheckVmdSearch(BasicVmdSearch(), 0, &callback, true, SearchTarget{1, model, 16}), 0u) << model;
  }
}

TEST(VmdSearchTest, StartRequestPerFamily) {
  // One set of areas for all families, so the expected requests differ only by conversion. Area 3
  // has sensitivity 0 and is sent as off; the others use sensitivities 1, 3 and 2, which shows
  // whether a family reverses the scale.
  auto areas = [](KivaraVMDSearchCtlInfo& i) {
    i.lMask = 2;
    i.lHSize = 32;
    i.lVSize = 24;
    i.lSensitive1 = 1, i.lStartH1 = 1, i.lStartV1 = 0, i.lEndH1 = 32, i.lEndV1 = 24;
    i.lSensitive2 = 3, i.lStartH2 = 2, i.lStartV2 = 3, i.lEndH2 = 31, i.lEndV2 = 12;
    i.lSensitive3 = 0, i.lStartH3 = 0, i.lStartV3 = 0, i.lEndH3 = 0, i.lEndV3 = 0;
    i.lSensitive4 = 2, i.lStartH4 = 4, i.lStartV4 = 6, i.lEndH4 = 8, i.lEndV4 = 7;
  };
  // lMask 2 goes out as 2 for type 0, 3600 for type 4 and 300 for CBT-1612, and is left out for
  // CBT-6407. Only type 0 gets converted cells: area 2's bottom edge 12 of 24 becomes 7, and its
  // sensitivity 3 becomes 1.
  struct Case {
    long type;
    const char* model;
    const char* start;
  } cases[] = {
      {0, "BRK-1650",
       "/cgi-bin/search.cgi?UID=UID0001&KIND=VMD&STARTTIME=090315080559&ENDTIME=090316000000&CAM=1&HOW=0&MASK=2"
       "&SENSITIVE_A=3&A_X1=0&A_Y1=0&A_X2=15&A_Y2=15"
       "&SENSITIVE_B=1&B_X1=0&B_Y1=1&B_X2=15&B_Y2=7"
       "&SENSITIVE_C=0&C_X1=0&C_Y1=0&C_X2=0&C_Y2=0"
       "&SENSITIVE_D=2&D_X1=1&D_Y1=3&D_X2=3&D_Y2=4"
       "&V1=4&V2=4&V3=4&V4=4&VECTOR_1=0&VECTOR_2=0&VECTOR_3=0&DURATION_A=1&DURATION_B=1&DURATION_C=1&DURATION_D=1"
       "&TEMP=N"},
      {4, "FLT-1610",
       "/cgi-bin/search.cgi?UID=UID0001&KIND=VMD&STARTTIME=090315080559&ENDTIME=090316000000&CAM=1&MASK=3600"
       "&HSIZE=32&VSIZE=24&AREA1=1&SENSITIVE1=1&SH1=1&SV1=0&EH1=32&EV1=24&AREA2=1&SENSITIVE2=3&SH2=2&SV2=3&EH2=31"
       "&EV2=12&AREA3=0&SENSITIVE3=0&SH3=0&SV3=0&EH3=0&EV3=0&AREA4=1&SENSITIVE4=2&SH4=4&SV4=6&EH4=8&EV4=7&TEMP=N"},
      {1, "CBT-1612",
       "/cgi-bin/search.cgi?UID=UID0001&KIND=VMD&STARTTIME=090315080559&ENDTIME=090316000000&CAM=1&MASK=300"
       "&HSIZE=32&VSIZE=24&AREA1=1&SH1=1&SV1=0&EH1=32&EV1=24&AREA2=1&SH2=2&SV2=3&EH2=31&EV2=12&AREA3=0&SH3=0&SV3=0"
       "&EH3=0&EV3=0&AREA4=1&SH4=4&SV4=6&EH4=8&EV4=7&TEMP=N"},
      {1, "CBT-6407",
       "/cgi-bin/search.cgi?UID=UID0001&KIND=VMD&STARTTIME=090315080559&ENDTIME=090316000000&CAM=1"
       "&HSIZE=32&VSIZE=24&AREA1=1&SH1=1&SV1=0&EH1=32&EV1=24&AREA2=1&SH2=2&SV2=3&EH2=31&EV2=12&AREA3=0&SH3=0&SV3=0"
       "&EH3=0&EV3=0&AREA4=1&SH4=4&SV4=6&EH4=8&EV4=7&TEMP=N"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.model);
    SearchSession s(c.type, c.model);
    ASSERT_TRUE(s.ok);
    s.device.Change([](SearchDevice::Script& script) { script.items = {ShortItem("090315080559", 1, "VMD", 0)}; });
    KivaraVMDSearchCtlInfo info = BasicVmdSearch();
    areas(info);
    CKivaraSearchResultEx result;
    ASSERT_EQ(s.kivara.VMDSearchOperationEx(info, 0, nullptr, &result), 0) << LastErrorOf(s.kivara).text;
    // Compares the whole list, so a second start request or a changed parameter order fails as
    // well.
    EXPECT_EQ(s.device.StartTargets(), std::vector<std::string>{c.start});
    EXPECT_EQ(result.GetListCount(), 1);
    // Type 0 gets its clear request after a search that ran to its end, not only after a cancelled
    // one.
    EXPECT_EQ(s.device.Count("KIND=CLEAR"), c.type == 0 ? 1 : 0);
  }
}

TEST(VmdSearchTest, GridAndMaskConversions) {
  // The expected cells follow value * 16 / size, rounded up, less 1 and not below 0. For 321 of
  // 640 that is 8.025, up to 9, cell 8, while 320 gives exactly 8, cell 7. A size of 0 must give 0
  // rather than divide.
  struct Grid {
    long value, size, cell;
  } grids[] = {{0, 32, 0},    {1, 32, 0},    {2, 32, 0},     {3, 32, 1}, {31, 32, 15}, {32, 32, 15},
               {320, 640, 7}, {321, 640, 8}, {480, 480, 15}, {1, 1, 15}, {0, 0, 0}};
  for (const Grid& g : grids) {
    EXPECT_EQ(GridCell(g.value, g.size), g.cell) << g.value << "/" << g.size;
  }
  // Multiplying this value by 16 would not fit in a long, so the cell has to be found another way.
  EXPECT_EQ(GridCell(0x7fffffffffffffffL, 0x7fffffffffffffffL), 15);  // no overflow
  const long flint[] = {1, 60, 3600, 86400};
  const long cobalt[] = {1, 60, 300, 600};
  // 0 stays 0, meaning off, while 1 to 3 are reversed.
  const long brisk[] = {0, 3, 2, 1};
  for (long m = 0; m < 4; ++m) {
    EXPECT_EQ(FlintMask(m), flint[m]);
    EXPECT_EQ(CobaltMask(m), cobalt[m]);
    EXPECT_EQ(BriskSensitivity(m), brisk[m]);
  }
}

}  // namespace
}  // namespace tarn::testing
