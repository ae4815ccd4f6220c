// GetLog through the public API: check order, the request of each log kind,
// the device's failures, and the logs of a simulated recorder filled by
// what happens on it.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <string>
#include <vector>

#include "kivara/kivara.h"
#include "sim/sim_device.h"
#include "support/kivara_test_util.h"
#include "support/scripted_recorder.h"
#include "support/scripted_session.h"

namespace tarn::testing {
namespace {

// strnlen stops at size, so a field filled to its last byte, with no terminator, is still read
// inside its array.
std::string Text(const char* field, std::size_t size) { return std::string(field, strnlen(field, size)); }

// Cases that break several rules at once show which check comes first. Type 3 with kind 9, count 0
// and no records gives ...604, so the device type precedes the kind. Kind 4 with count 0 gives
// ...310, so the kind precedes the count. Count 0 with a null pointer gives ...320, so the pointer
// comes last.
TEST(GetLogTest, ChecksInOrderBeforeAnyRequest) {
  struct Case {
    long type;
    const char* model;
    long kind;
    long count;
    bool records;
    long code;
  } cases[] = {
      {2, "CM-104", 0, 1, true, -32121604},  // cameras keep no logs
      {3, "EN-202", 9, 0, false, -32121604},   {1, "CBT-6407", 4, 0, false, -32121310},
      {1, "CBT-6407", -1, 1, true, -32121310}, {0, "BRK-1650", 3, 0, false, -32121320},
      {4, "FLT-1610", 0, 1, false, -32121330},
      // More records than an array can hold: refused before anything is
      // sized from the count.
      {1, "CBT-6407", 0, LONG_MAX, true, -32121320},
      {4, "FLT-1610", 1, 2147483648L, true, -32121320},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.model) + " kind " + std::to_string(c.kind));
    ScriptedSession s(c.type, c.model);
    ASSERT_TRUE(s.ok);
    // A single record stands behind every count, even LONG_MAX, so a call that got past the checks
    // could write beyond it.
    KivaraLogInfo record{};
    EXPECT_EQ(s.kivara.GetLog(c.kind, c.count, c.records ? &record : nullptr), -1);
    EXPECT_EQ(LastErrorOf(s.kivara).code, c.code);
    EXPECT_TRUE(s.device.Targets().empty());
  }
  // This object has neither parameters nor a login. The arguments are valid, so the code can only
  // come from the session's state.
  CKivara idle;
  KivaraLogInfo record{};
  EXPECT_EQ(idle.GetLog(0, 1, &record), -1);
  EXPECT_EQ(LastErrorOf(idle).code, -32121601);
}

TEST(GetLogTest, EachKindRequestsItsPage) {
  const char* expected[] = {
      "/cgi-bin/loglist.cgi?UID=UID0001&KIND=ACCESS&HTML=sdk_accesslog.html&TEMP=N",
      "/cgi-bin/loglist.cgi?UID=UID0001&KIND=NW&HTML=sdk_networklog.html&TEMP=N",
      "/cgi-bin/loglist.cgi?UID=UID0001&KIND=ERR&HTML=sdk_errorlog.html&TEMP=N",
      "/cgi-bin/loglist.cgi?UID=UID0001&KIND=EVENT&HTML=sdk_eventlog.html&TEMP=N",
  };
  ScriptedSession s(1, "CBT-6407");
  ASSERT_TRUE(s.ok);
  // All four kinds get this one entry, so differences in the records come from how each kind is
  // read, not from the device.
  s.device.device().SetAnswer("/cgi-bin/loglist.cgi",
                              ScriptedPage(200, "_LOG_NO:1\r\n\"3\",\"T\",\"1\",\"6\",\"43\",\"0\",\"-01:30\"\r\n"));
  for (long kind = 0; kind < 4; ++kind) {
    SCOPED_TRACE(kind);
    // Without this, the requests of earlier kinds would still be listed and the size check below
    // would fail from the second kind on.
    s.device.device().ClearRequests();
    KivaraLogInfo records[2];
    ASSERT_EQ(s.kivara.GetLog(kind, 2, records), 0) << LastErrorOf(s.kivara).text;
    const std::vector<std::string> targets = s.device.Targets();
    ASSERT_EQ(targets.size(), 1u);
    EXPECT_EQ(MaskTimes(targets[0]), expected[kind]);
    EXPECT_EQ(records[0].lValue1, 3);
    // The same answer reads differently as the network log.
    if (kind == 1) {
      // The answer holds neither HTTP nor TIMEOUT: for the network log, both words are looked up
      // from the entry's number codes.
      EXPECT_EQ(Text(records[0].szProtocol, 16), "HTTP");
      EXPECT_EQ(Text(records[0].szValue4, 128), "<HTTP>TIMEOUT");
      // The last field "-01:30" becomes signed minutes: -(1 * 60 + 30) = -90.
      EXPECT_EQ(records[0].lTimeDiff, -90);
    } else {
      EXPECT_EQ(Text(records[0].szValue4, 128), "6");
      EXPECT_EQ(records[0].lTimeDiff, 0);  // "43" has no sign
    }
    // The answer has one entry for two records, and the test sets neither, so GetLog itself must
    // leave the unused one zero.
    EXPECT_EQ(records[1].lValue1, 0);
  }
}

// The codes begin with -3222 where the argument checks above begin with -3212, so a caller can
// tell a failed request or answer from a refused call. A page without a count and a page cut off
// inside an entry share ...709.
TEST(GetLogTest, DeviceFailures) {
  struct Case {
    const char* name;
    sim::ScriptedAnswer answer;
    long code;
  } cases[] = {
      {"refused", ScriptedPage(403, "no"), -32221707},
      {"empty", ScriptedPage(200, ""), -32221639},
      {"no count", ScriptedPage(200, "<HTML>no log</HTML>\r\n"), -32221709},
      {"too few quotes", ScriptedPage(200, "_LOG_NO:2\r\n\"1\",\"T\",\"1\",\"A\"\r\n\"2\",\"T\""), -32221709},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScriptedSession s(0, "BRK-1650");
    ASSERT_TRUE(s.ok);
    RecordingListener errors;
    s.kivara.SetOnErrorListener(&errors);
    s.device.device().SetAnswer("/cgi-bin/loglist.cgi", c.answer);
    KivaraLogInfo records[2];
    // The 0x5a pattern differs from any value expected here, so the 1 checked below must have been
    // written by GetLog.
    std::memset(records, 0x5a, sizeof records);
    EXPECT_EQ(s.kivara.GetLog(0, 2, records), -1);
    EXPECT_EQ(LastErrorOf(s.kivara).code, c.code);
    ASSERT_EQ(errors.CallsOf("error").size(), 1u);
    EXPECT_EQ(errors.CallsOf("error")[0].a, c.code);
    // The page announces two entries, but the second breaks off after its second field. The call
    // fails, yet the first entry is already stored: -1 does not mean the records are untouched.
    if (std::string(c.name) == "too few quotes") {
      EXPECT_EQ(records[0].lValue1, 1);  // the entry read before the failure stays
    }
  }
}

// The simulated recorder logs logins, alarms and recording changes.
TEST(GetLogTest, SimulatedRecorderLogsWhatHappens) {
  sim::DeviceConfig config;
  config.family = sim::Family::kCobalt;
  sim::SimDevice device(config);
  CKivara kivara;
  KivaraNetworkParam params = DefaultParams(1, device.port());
  params.UserName = "admin";
  params.Password = "admin";
  ASSERT_EQ(kivara.SetParameter(params), 0);
  ASSERT_EQ(kivara.Login(), 0) << LastErrorOf(kivara).text;
  // The order of these two calls matters: the event log is read newest first, so the recording
  // change must come back at index 0 and the alarm at index 1.
  ASSERT_EQ(kivara.AlarmOperation({3, 2}, 0, nullptr), 0) << LastErrorOf(kivara).text;  // trigger from channel 3
  ASSERT_EQ(kivara.RecControl({0, 1}, 0, nullptr), 0) << LastErrorOf(kivara).text;

  KivaraLogInfo access[3] = {};
  ASSERT_EQ(kivara.GetLog(0, 3, access), 0) << LastErrorOf(kivara).text;
  EXPECT_EQ(Text(access[0].szValue4, 128), "USER LOGIN");  // newest first
  EXPECT_EQ(Text(access[0].szValue2, 32).size(), 19u);     // its time
  // Newer entries carry higher numbers, so lValue1 falls along the array.
  EXPECT_GT(access[0].lValue1, access[1].lValue1);

  KivaraLogInfo network[1] = {};
  ASSERT_EQ(kivara.GetLog(1, 1, network), 0);
  EXPECT_EQ(Text(network[0].szProtocol, 16), "HTTP");
  // The login is still the newest network entry, so the alarm and recording calls made after it
  // add nothing to this log.
  EXPECT_EQ(Text(network[0].szValue4, 128), "<HTTP>LOGIN");

  KivaraLogInfo events[3] = {};
  ASSERT_EQ(kivara.GetLog(3, 3, events), 0);
  EXPECT_EQ(Text(events[0].szValue4, 128), "REC START");
  EXPECT_EQ(Text(events[1].szValue4, 128), "ALARM");
  EXPECT_EQ(events[1].lValue3, 3);
  // Exactly two events lie above the seeded one. Another logged action earlier in this test would
  // push POWER ON out of the three records.
  EXPECT_EQ(Text(events[2].szValue4, 128), "POWER ON");  // seeded

  // A seeded entry of another time zone.
  KivaraLogInfo all[20] = {};
  // Asking for more records than the log may hold is fine: the rest stay zeroed, and their empty
  // text matches nothing in the loop.
  ASSERT_EQ(kivara.GetLog(0, 20, all), 0);
  bool remote = false;
  for (const KivaraLogInfo& e : all) {
    // The flag stays false both when the entry is missing and when its difference is not -90
    // minutes.
    if (Text(e.szValue4, 128) == "REMOTE LOGIN") remote = e.lTimeDiff == -90;
  }
  EXPECT_TRUE(remote);
  ASSERT_EQ(kivara.Logout(), 0);
}

}  // namespace
}  // namespace tarn::testing
