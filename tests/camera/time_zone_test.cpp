// GetDevTimeZone through the public API against a scripted device: the
// time-zone tables of each family, the summer-time periods, the mode that
// follows the periods against the device's clock, and pages that must leave
// the caller's record untouched.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "camera/setup_session.h"

namespace tarn::testing {
namespace {

using Requests = std::vector<std::string>;

// An extended-information page: S_TIME and TMZ, and ten periods whose
// values are "--" unless given (key "ON_YY3" -> value); a value of "" leaves
// the key out.
std::string RecorderPage(const std::string& summer, const std::string& zone,
                         const std::map<std::string, std::string>& values = {}) {
  // A test names just the keys it needs. RecorderPage("00", "13") gives S_TIME, TMZ and a hundred
  // period lines reading "--".
  std::string page = "<HTML>\r\nUNIT_MODEL=X\r\n";
  if (!summer.empty()) page += "S_TIME=" + summer + "\r\n";
  if (!zone.empty()) page += "TMZ=" + zone + "\r\n";
  for (int i = 1; i <= 10; ++i) {
    for (const char* key :
         {"ON_YY", "ON_MM", "ON_DD", "ON_H", "ON_M", "OFF_YY", "OFF_MM", "OFF_DD", "OFF_H", "OFF_M"}) {
      const std::string name = key + std::to_string(i);
      const auto found = values.find(name);
      // Absent from the map and mapped to "" differ here: the first writes "--", the second skips
      // the line. {{"OFF_M10", ""}} yields a page with 99 of the 100 period keys.
      if (found != values.end() && found->second.empty()) continue;
      page += name + "=" + (found == values.end() ? std::string("--") : found->second) + "\r\n";
    }
  }
  return page + "</HTML>\r\n";
}

// Period i from on (YY MM DD hh mm) to off.
std::map<std::string, std::string> Period(int i, std::vector<std::string> on, std::vector<std::string> off) {
  // MM is the month and M the minute, so on and off must list their values in this order. Both
  // vectors need five elements, since on[f] and off[f] are not bounds-checked.
  const char* keys[] = {"YY", "MM", "DD", "H", "M"};
  std::map<std::string, std::string> values;
  for (int f = 0; f < 5; ++f) {
    values["ON_" + std::string(keys[f]) + std::to_string(i)] = on[f];
    values["OFF_" + std::string(keys[f]) + std::to_string(i)] = off[f];
  }
  return values;
}

std::string Clock(const std::string& yy, const std::string& mo, const std::string& dd, const std::string& hh,
                  const std::string& mi) {
  // MM= stands twice, first as the month and then as the minute. A reader has to tell them apart
  // by position: Clock("10", "06", "15", "12", "30") holds MM=06 before DD= and MM=30 after HH=.
  return "YY=" + yy + "\r\nMM=" + mo + "\r\nDD=" + dd + "\r\nHH=" + hh + "\r\nMM=" + mi + "\r\nSS=00\r\n";
}

KivaraTimezoneInfo Sentinel() {
  KivaraTimezoneInfo info;
  // 0x5A is the letter Z, so a text the call leaves unwritten does not read as empty, and a
  // skipped number matches no expected value. The success cases rely on this as much as the
  // failure cases.
  std::memset(&info, 0x5A, sizeof info);
  return info;
}

bool Untouched(const KivaraTimezoneInfo& info) {
  const KivaraTimezoneInfo s = Sentinel();
  return std::memcmp(&info, &s, sizeof info) == 0;
}

bool AllPeriodsEmpty(const KivaraTimezoneInfo& info) {
  for (const KivaraDstPeriod& p : info.DstPeriod) {
    if (p.szOnTime[0] != '\0' || p.szOffTime[0] != '\0') return false;
  }
  return true;
}

// The same TMZ index means different offsets on different models: 08 is -240 minutes on CBT-6407
// but -270 on CBT-1612. Likewise 780 sits at index 32 on the first and 33 on the second, and the
// next index is refused on each.
TEST(GetDevTimeZoneTest, RecorderZoneTablesByModel) {
  struct Case {
    long type;
    const char* model;
    const char* tmz;
    // Zero for success, else the negated code: -31233709 is lead 1, stage 2, function 33, detail
    // 709. The minutes are not compared in that case.
    long code;
    long minutes;
  } cases[] = {
      {1, "CBT-6407", "00", 0, -720},      {1, "CBT-6407", "13", 0, 0},         {1, "CBT-6407", "08", 0, -240},
      {1, "CBT-1612", "08", 0, -270},      {1, "CBT-1613", "08", 0, -270},      {1, "CBT-1613", "14", 0, 0},
      {1, "CBT-6407", "32", 0, 780},       {1, "CBT-1612", "33", 0, 780},       {0, "BRK-1650", "19", 0, 270},
      {4, "FLT-1610", "22", 0, 345},       {1, "CBT-6407", "33", -31233709, 0}, {1, "CBT-1612", "34", -31233709, 0},
      {1, "CBT-6407", "-1", -31233709, 0}, {1, "CBT-6407", "9", 0, -210},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.model) + " TMZ=" + c.tmz);
    SetupSession s(c.type, c.model);
    ASSERT_TRUE(s.ok) << LastErrorOf(s.kivara).text;
    s.device.device().SetAnswer("/cgi-bin/as_getinfo.cgi", Body(RecorderPage("00", c.tmz)));
    KivaraTimezoneInfo info = Sentinel();
    const long rc = s.kivara.GetDevTimeZone(&info);
    // Checked before the outcome because a refused zone costs a request too: its value is known
    // once the page has been read. S_TIME is 00 here, so no status page follows.
    EXPECT_EQ(s.Requests(), Requests{"/cgi-bin/as_getinfo.cgi?FILE=1&TEMP=N"});
    if (c.code != 0) {
      EXPECT_EQ(rc, -1);
      EXPECT_EQ(s.Code(), c.code);
      EXPECT_TRUE(Untouched(info));
      continue;
    }
    ASSERT_EQ(rc, 0) << LastErrorOf(s.kivara).text;
    EXPECT_EQ(info.lTimeZone, c.minutes);
    EXPECT_EQ(info.lSummerTime, 0);
    EXPECT_TRUE(AllPeriodsEmpty(info));
  }
}

TEST(GetDevTimeZoneTest, SummerTimeByPeriodsAgainstTheDeviceClock) {
  const auto spring_to_autumn_2010 = Period(1, {"10", "03", "28", "02", "00"}, {"10", "10", "31", "03", "00"});
  // Period 10 is the last slot and the nine before it stay "--", so a loop that stops early would
  // miss it.
  auto with_2025 = Period(10, {"25", "03", "30", "01", "00"}, {"25", "10", "26", "01", "00"});
  // The end minute still counts as summer time: 03:00 on 31 October 2010 gives 1, while 01:01 on
  // 26 October 2025, a minute past that period's end, gives 0. Packed as YYMMDDhhmm, 2507010815 is
  // above 2147483647, the largest signed 32-bit value. The mode "2\r" has an extra carriage return
  // after its digit and must still read as 2.
  struct Case {
    const char* what;
    std::string summer;
    std::map<std::string, std::string> periods;
    std::string clock;  // empty: the status page must not be fetched
    long expected;
  } cases[] = {
      {"inside", "02", spring_to_autumn_2010, Clock("10", "06", "15", "12", "30"), 1},
      {"after", "02", spring_to_autumn_2010, Clock("10", "12", "01", "00", "00"), 0},
      {"at the end", "02", spring_to_autumn_2010, Clock("10", "10", "31", "03", "00"), 1},
      {"a minute before the start", "02", spring_to_autumn_2010, Clock("10", "03", "28", "01", "59"), 0},
      // Moments of 2022 on exceed 32 bits.
      {"inside, 2025, period 10", "02", with_2025, Clock("25", "07", "01", "08", "15"), 1},
      {"after, 2025", "02", with_2025, Clock("25", "10", "26", "01", "01"), 0},
      {"mode 1 is kept", "01", spring_to_autumn_2010, "", 1},
      {"mode 2 without periods", "2\r", {}, Clock("10", "06", "15", "12", "30"), 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SetupSession s(1, "CBT-6407");
    ASSERT_TRUE(s.ok) << LastErrorOf(s.kivara).text;
    s.device.device().SetAnswer("/cgi-bin/as_getinfo.cgi", Body(RecorderPage(c.summer, "13", c.periods)));
    s.device.Change([&](ScriptedRecorder::Pages& p) { p.as_status = c.clock; });
    KivaraTimezoneInfo info = Sentinel();
    ASSERT_EQ(s.kivara.GetDevTimeZone(&info), 0) << LastErrorOf(s.kivara).text;
    EXPECT_EQ(info.lSummerTime, c.expected);
    EXPECT_EQ(info.lTimeZone, 0);
    Requests expected{"/cgi-bin/as_getinfo.cgi?FILE=1&TEMP=N"};
    // Mode 2 needs the device's clock, so a second request follows the information page. For mode
    // 1 the list stays at one entry, which shows that the clock was not asked for.
    if (!c.clock.empty()) expected.push_back("/cgi-bin/status.cgi?UID=UID0001&HTML=as_status.html&TEMP=N");
    EXPECT_EQ(s.Requests(), expected);
  }
}

TEST(GetDevTimeZoneTest, PeriodTexts) {
  SetupSession s(0, "BRK-1650");
  ASSERT_TRUE(s.ok);
  auto values = Period(1, {"10", "03", "28", "02", "00"}, {"10", "10", "31", "03", "00"});
  // Only the end of period 4 programmed; hostile values of period 7 are read
  // as their first two characters and never overrun a text.
  for (const char* f : {"YY", "MM", "DD", "H", "M"}) values[std::string("OFF_") + f + "4"] = "01";
  for (const char* f : {"YY", "MM", "DD", "H", "M"}) values[std::string("ON_") + f + "7"] = "9999999999999";
  // A digit followed by another character reads as 7 and is padded to 07, while the "--" left in
  // the other OFF_ fields of period 7 counts as 0. One programmed field is enough to produce a
  // text, hence 2000/07/00 00:00:00.
  values["OFF_MM7"] = "7x";
  s.device.device().SetAnswer("/cgi-bin/as_getinfo.cgi", Body(RecorderPage("00", "13", values)));
  KivaraTimezoneInfo info = Sentinel();
  ASSERT_EQ(s.kivara.GetDevTimeZone(&info), 0) << LastErrorOf(s.kivara).text;
  EXPECT_STREQ(info.DstPeriod[0].szOnTime, "2010/03/28 02:00:00");
  EXPECT_STREQ(info.DstPeriod[0].szOffTime, "2010/10/31 03:00:00");
  // Start and end are judged separately: period 4 has no ON_ values, so its start stays empty
  // although its end is set.
  EXPECT_STREQ(info.DstPeriod[3].szOnTime, "");
  EXPECT_STREQ(info.DstPeriod[3].szOffTime, "2001/01/01 01:01:00");
  EXPECT_STREQ(info.DstPeriod[6].szOnTime, "2099/99/99 99:99:00");
  EXPECT_STREQ(info.DstPeriod[6].szOffTime, "2000/07/00 00:00:00");
  // DstPeriod counts from 0, so these are the seven periods left wholly at "--".
  for (int i : {1, 2, 4, 5, 7, 8, 9}) {
    EXPECT_STREQ(info.DstPeriod[i].szOnTime, "") << i;
    EXPECT_STREQ(info.DstPeriod[i].szOffTime, "") << i;
  }
}

// A missing key is an error, whereas "--" marks a field that is not programmed. The mode 1 cases
// show that the period keys are required even when the mode does not depend on them.
TEST(GetDevTimeZoneTest, MalformedRecorderPagesLeaveTheRecordUntouched) {
  struct Case {
    const char* what;
    std::string page;
    std::string clock;
    long code;
    // How far the call got: 1 means it stopped at the information page, 2 that it asked for the
    // clock as well.
    std::size_t requests;
  } cases[] = {
      {"no OFF_M10=", RecorderPage("01", "13", {{"OFF_M10", ""}}), "", -31233709, 1},
      {"no ON_YY1=", RecorderPage("01", "13", {{"ON_YY1", ""}}), "", -31233709, 1},
      {"no S_TIME=", RecorderPage("", "13"), "", -31233709, 1},
      {"S_TIME= not a digit", RecorderPage("-1", "13"), "", -31233709, 1},
      {"no TMZ=", RecorderPage("01", ""), "", -31233709, 1},
      // The clock is read before the zone, as the device is asked for it.
      {"no TMZ=, mode 2", RecorderPage("02", ""), Clock("10", "06", "15", "12", "30"), -31233709, 2},
      {"clock without HH=", RecorderPage("02", "13"), "YY=10\r\nMM=06\r\nDD=15\r\nMM=30\r\n", -31233709, 2},
      {"clock without the minute", RecorderPage("02", "13"), "YY=10\r\nMM=06\r\nDD=15\r\nHH=12\r\n", -31233709, 2},
      {"empty status page", RecorderPage("02", "13"), "", -32233639, 2},
      {"empty page", "", "", -32233639, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SetupSession s(1, "CBT-6407");
    ASSERT_TRUE(s.ok) << LastErrorOf(s.kivara).text;
    s.device.device().SetAnswer("/cgi-bin/as_getinfo.cgi", Body(c.page));
    s.device.Change([&](ScriptedRecorder::Pages& p) { p.as_status = c.clock; });
    KivaraTimezoneInfo info = Sentinel();
    EXPECT_EQ(s.kivara.GetDevTimeZone(&info), -1);
    EXPECT_EQ(s.Code(), c.code);
    EXPECT_TRUE(Untouched(info));
    EXPECT_EQ(s.Requests().size(), c.requests);
  }
}

// Types 2 and 3 answer with quoted values, in either order, and use a different table: index 13 is
// -300 minutes here but 0 on CBT-6407. Index 74, at 780 minutes, is the last one accepted.
TEST(GetDevTimeZoneTest, CameraSettingsPage) {
  struct Case {
    long type;
    const char* model;
    std::string page;
    long code;
    long summer;
    long minutes;
  } cases[] = {
      {2, "CM-104", "SETDATA\r\nSTIME=\"1\"\r\nTIMEZONE=\"13\"\r\n", 0, 1, -300},
      {3, "EN-202", "SETDATA\r\nTIMEZONE=\"25\"\r\nSTIME=\"0\"\r\n", 0, 0, 0},
      {2, "CM-104", "STIME=\"0\"\r\nTIMEZONE=\"74\"\r\n", 0, 0, 780},
      {2, "CM-104", "STIME=\"0\"\r\nTIMEZONE=\"0\"\r\n", 0, 0, 0},
      {2, "CM-104", "STIME=\"0\"\r\nTIMEZONE=\"45\"\r\n", 0, 0, 270},
      {2, "CM-104", "STIME=\"0\"\r\nTIMEZONE=\"75\"\r\n", -31233709, 0, 0},    // beyond the table
      {2, "CM-104", "STIME=\"0\"\r\nTIMEZONE=\"0013\"\r\n", -31233709, 0, 0},  // longer than a camera writes
      {2, "CM-104", "STIME=\"0\"\r\nTIMEZONE=\"13\r\n", -31233709, 0, 0},      // no closing quote
      {2, "CM-104", "STIME=\"0\"\r\nTIMEZONE=\"x\"\r\n", -31233709, 0, 0},     // not a digit
      {2, "CM-104", "STIME=\"-\"\r\nTIMEZONE=\"13\"\r\n", -31233709, 0, 0},
      {2, "CM-104", "TIMEZONE=\"13\"\r\n", -31233709, 0, 0},
      {2, "CM-104", "STIME=\"1\"\r\n", -31233709, 0, 0},
      {2, "CM-104", "TIMEZONE=\"13\"\r\nSTIME=\"", -31233709, 0, 0},  // ends inside the value
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.page);
    SetupSession s(c.type, c.model);
    ASSERT_TRUE(s.ok) << LastErrorOf(s.kivara).text;
    s.device.device().SetAnswer("/cgi-bin/setdata", Body(c.page));
    KivaraTimezoneInfo info = Sentinel();
    const long rc = s.kivara.GetDevTimeZone(&info);
    EXPECT_EQ(s.Requests(), Requests{"/cgi-bin/setdata"});
    if (c.code != 0) {
      EXPECT_EQ(rc, -1);
      EXPECT_EQ(s.Code(), c.code);
      EXPECT_TRUE(Untouched(info));
      continue;
    }
    ASSERT_EQ(rc, 0) << LastErrorOf(s.kivara).text;
    EXPECT_EQ(info.lSummerTime, c.summer);
    EXPECT_EQ(info.lTimeZone, c.minutes);
    // The page carries no periods, so the call has to write empty texts over the sentinel.
    EXPECT_TRUE(AllPeriodsEmpty(info));
  }
}

TEST(GetDevTimeZoneTest, RefusalsAndTransportFailures) {
  CKivara fresh;
  KivaraTimezoneInfo info = Sentinel();
  EXPECT_EQ(fresh.GetDevTimeZone(&info), -1);
  EXPECT_EQ(LastErrorOf(fresh).code, -32133601);

  SetupSession s(2, "CM-104");
  ASSERT_TRUE(s.ok);
  EXPECT_EQ(s.kivara.GetDevTimeZone(nullptr), -1);
  EXPECT_EQ(s.Code(), -32133310);
  // Has to come before the next call, which does reach the device.
  EXPECT_TRUE(s.Requests().empty());

  s.device.device().SetAnswer("/cgi-bin/setdata", Body("denied", 403));
  EXPECT_EQ(s.kivara.GetDevTimeZone(&info), -1);
  EXPECT_EQ(s.Code(), -32233707);
  // The same record went through the refused call on fresh, so this covers both failures.
  EXPECT_TRUE(Untouched(info));
}

}  // namespace
}  // namespace tarn::testing
