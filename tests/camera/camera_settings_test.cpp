// GetCamAspectRatio, SetMultiAutoStMode, SetCameraTime, SetPersonalID and
// CameraLEDControl through the public API against a scripted device: the
// checks in their order and the exact request of each accepted call.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <functional>
#include <string>
#include <vector>

#include "camera/setup_session.h"

namespace tarn::testing {
namespace {

using Requests = std::vector<std::string>;

// The call is stored as a function on a CKivara because the tables are built before any session
// exists. Refusal codes can be read by their digits: -32142340 holds function 42 and detail 340,
// -32245707 function 45 and detail 707. The digit before the function is 1 for a call refused
// before sending and 2 for one that failed at the device.
struct Case {
  long type;
  const char* model;
  std::function<long(CKivara&)> call;
  long code;            // 0: accepted
  std::string request;  // the one request when accepted
};

// Each row gets its own session, so neither a last error nor a recorded request can carry over
// from the row before. The row index goes into the trace because many rows share one model.
void RunCases(const std::vector<Case>& cases) {
  for (std::size_t i = 0; i < cases.size(); ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE("case " + std::to_string(i) + " on " + c.model);
    SetupSession s(c.type, c.model);
    // A session that fails to start ends the whole table, not just its row. ASSERT_TRUE returns
    // from this helper only, which is also why the helper must return void.
    ASSERT_TRUE(s.ok) << LastErrorOf(s.kivara).text;
    s.ExpectOutcome(c.call(s.kivara), c.code, c.request);
  }
}

// Captures by value, since the returned function runs long after these parameters are gone.
std::function<long(CKivara&)> Multicast(long channel, long on, long codec, long stream) {
  return [=](CKivara& k) { return k.SetMultiAutoStMode(channel, on, codec, stream); };
}

// Codec 1 selects set_mpeg and codec 3 set_h264; stream 2 adds "_2" to the page name. Each refused
// row but the last has one bad argument, so its detail names the check: 310 channel, 320 on, 330
// codec, 340 stream. Limits depend on the target: EN-202 takes channel 4 but not stream 2, while
// CM-104 takes stream 2 but not channel 2.
TEST(SetMultiAutoStModeTest, PagePerCodecAndStreamAndChecks) {
  RunCases({
      {2, "CM-104", Multicast(1, 1, 1, 1), 0, "/cgi-bin/set_mpeg?multicast_auto=1&TEMP=N"},
      {2, "CM-104", Multicast(1, 0, 3, 1), 0, "/cgi-bin/set_h264?multicast_auto=0&TEMP=N"},
      {2, "CM-104", Multicast(1, 1, 1, 2), 0, "/cgi-bin/set_mpeg_2?multicast_auto=1&TEMP=N"},
      {2, "CM-104", Multicast(1, 0, 3, 2), 0, "/cgi-bin/set_h264_2?multicast_auto=0&TEMP=N"},
      // The encoder's channel is checked, not sent.
      {3, "EN-202", Multicast(4, 1, 3, 1), 0, "/cgi-bin/set_h264?multicast_auto=1&TEMP=N"},
      {3, "EN-202", Multicast(1, 1, 1, 2), -32142340, ""},
      {3, "EN-202", Multicast(5, 1, 1, 1), -32142310, ""},
      {3, "EN-202", Multicast(0, 1, 1, 1), -32142310, ""},
      {2, "CM-104", Multicast(2, 1, 1, 1), -32142310, ""},
      {2, "CM-104", Multicast(1, 2, 1, 1), -32142320, ""},
      {2, "CM-104", Multicast(1, -1, 1, 1), -32142320, ""},
      {2, "CM-104", Multicast(1, 1, 2, 1), -32142330, ""},
      {2, "CM-104", Multicast(1, 1, 1, 3), -32142340, ""},
      {2, "CM-104", Multicast(1, 1, 1, 0), -32142340, ""},
      {1, "CBT-6407", Multicast(1, 1, 1, 1), -32142604, ""},
  });
}

TEST(SetMultiAutoStModeTest, NeedsParametersButNoLogin) {
  CKivara fresh;
  EXPECT_EQ(fresh.SetMultiAutoStMode(1, 1, 1, 1), -1);
  EXPECT_EQ(LastErrorOf(fresh).code, -32142601);

  // Uses the recorder directly and never calls Login: SetParameter alone must be enough for this
  // call.
  ScriptedRecorder device(2, "CM-104");
  sim::ScriptedAnswer ok;
  ok.body = "OK\r\n";
  device.device().SetDefaultAnswer(ok);
  CKivara kivara;
  ASSERT_EQ(kivara.SetParameter(device.Params()), 0);
  ASSERT_EQ(kivara.SetMultiAutoStMode(1, 1, 3, 2), 0) << LastErrorOf(kivara).text;
  std::vector<std::string> sent;
  for (const std::string& t : device.Targets()) sent.push_back(MaskTimes(t));
  // Compares the full list, so a request sent by SetParameter would fail here too.
  EXPECT_EQ(sent, Requests{"/cgi-bin/set_h264_2?multicast_auto=1&TEMP=N"});
}

// Only the pointer is captured, not the text, so the string must live until the call has run.
// Literals do, and nullptr passes through unchanged.
std::function<long(CKivara&)> Clock(const char* text, long summer = 0) {
  return [=](CKivara& k) { return k.SetCameraTime(text, summer); };
}

// The summer value has to match the one given to Clock in the same row, as it is part of the
// expected request.
std::string Basic(const std::string& fields, long summer = 0) {
  return "/cgi-bin/set_basic?" + fields + "&summer_time=" + std::to_string(summer) + "&set_time=1&TEMP=N";
}

// Hours are sent as 0 to 11 plus am or pm, so 12:30 becomes hour 0 pm and 23:59 hour 11 pm. In
// "2010/03/00 25:61:00" day 0 is February 28, 61 minutes make 1:01, and 25 hours plus that is
// 02:01 a day later: March 1. The refusals show the order: length or null (310), separators (653),
// year range (651, 652), then the summer flag. A bad year with summer 2 therefore gives 651.
TEST(SetCameraTimeTest, TwelveHourClockCarryOverAndChecks) {
  RunCases({
      {2, "CM-104", Clock("2010/06/15 12:30:05"), 0,
       Basic("set_year=2010&set_month=6&set_day=15&set_hour=0&set_min=30&set_sec=5&set_ampm=pm")},
      {2, "CM-104", Clock("2010/06/15 00:30:05", 1), 0,
       Basic("set_year=2010&set_month=6&set_day=15&set_hour=0&set_min=30&set_sec=5&set_ampm=am", 1)},
      {3, "EN-202", Clock("2010/06/15 23:59:59"), 0,
       Basic("set_year=2010&set_month=6&set_day=15&set_hour=11&set_min=59&set_sec=59&set_ampm=pm")},
      {2, "CM-104", Clock("2010/06/15 11:00:00"), 0,
       Basic("set_year=2010&set_month=6&set_day=15&set_hour=11&set_min=0&set_sec=0&set_ampm=am")},
      // Fields out of range carry over.
      {2, "CM-104", Clock("2010/13/01 08:00:00"), 0,
       Basic("set_year=2011&set_month=1&set_day=1&set_hour=8&set_min=0&set_sec=0&set_ampm=am")},
      {2, "CM-104", Clock("2012/02/30 10:00:00"), 0,
       Basic("set_year=2012&set_month=3&set_day=1&set_hour=10&set_min=0&set_sec=0&set_ampm=am")},
      {2, "CM-104", Clock("2010/01/32 10:00:00"), 0,
       Basic("set_year=2010&set_month=2&set_day=1&set_hour=10&set_min=0&set_sec=0&set_ampm=am")},
      {2, "CM-104", Clock("2010/12/31 23:59:60"), 0,
       Basic("set_year=2011&set_month=1&set_day=1&set_hour=0&set_min=0&set_sec=0&set_ampm=am")},
      {2, "CM-104", Clock("2010/03/00 25:61:00"), 0,
       Basic("set_year=2010&set_month=3&set_day=1&set_hour=2&set_min=1&set_sec=0&set_ampm=am")},
      {2, "CM-104", Clock("2006/01/01 00:00:00"), 0,
       Basic("set_year=2006&set_month=1&set_day=1&set_hour=0&set_min=0&set_sec=0&set_ampm=am")},
      // The text checks shared with the searches, in their order.
      {2, "CM-104", Clock(nullptr), -32143310, ""},
      {2, "CM-104", Clock("2010/06/15 12:30"), -32143310, ""},
      {2, "CM-104", Clock("2010/06/15 12:30:050"), -32143310, ""},
      {2, "CM-104", Clock("2010-06-15 12:30:05"), -32143653, ""},
      {2, "CM-104", Clock("2036/01/01 00:00:00"), -32143651, ""},
      {2, "CM-104", Clock("2005/12/31 23:59:59"), -32143652, ""},
      {2, "CM-104", Clock("2010/06/15 12:30:05", 2), -32143320, ""},
      {2, "CM-104", Clock("2036/01/01 00:00:00", 2), -32143651, ""},
      {1, "CBT-6407", Clock("2010/06/15 12:30:05"), -32143604, ""},
  });
}

// The computer's time zone has nothing to do with the camera's clock: an hour
// that the computer's zone skips is sent as given.
TEST(SetCameraTimeTest, AnHourTheComputersZoneSkipsIsSentAsGiven) {
  const char* saved = std::getenv("TZ");
  // Copied before setenv, which may invalidate the pointer getenv returned. Afterwards saved is
  // only tested for null.
  const std::string previous = saved ? saved : "";
  setenv("TZ", "CET-1CEST,M3.5.0,M10.5.0/3", 1);  // 2010/03/28 02:00 to 03:00 does not exist
  tzset();
  std::tm gap{};
  gap.tm_year = 110;
  gap.tm_mon = 2;
  gap.tm_mday = 28;
  gap.tm_hour = 2;
  gap.tm_min = 30;
  // Lets mktime decide whether summer time applies; tm_year counts from 1900 and tm_mon from 0, so
  // this is 2010/03/28 02:30.
  gap.tm_isdst = -1;
  std::mktime(&gap);
  // Guards the test itself: were the zone not applied, the hour would stay 2 and the check below
  // would prove nothing.
  EXPECT_EQ(gap.tm_hour, 3) << "the zone with the gap is in effect";

  {
    // The environment changes again only once the session and its device
    // have stopped.
    SetupSession s(2, "CM-104");
    // EXPECT rather than ASSERT, because an early return would skip restoring TZ for the tests
    // that follow.
    EXPECT_TRUE(s.ok);
    // A conversion through local time would send hour 3 here.
    s.ExpectOutcome(s.kivara.SetCameraTime("2010/03/28 02:30:00", 0), 0,
                    Basic("set_year=2010&set_month=3&set_day=28&set_hour=2&set_min=30&set_sec=0&set_ampm=am"));
  }
  // An unset TZ and an empty one mean different things, so a variable that was absent is removed,
  // not set to "".
  if (saved) {
    setenv("TZ", previous.c_str(), 1);
  } else {
    unsetenv("TZ");
  }
  // Makes the C library pick up the restored zone.
  tzset();
}

// Keeps the bare pointer, so a name from c_str() needs its string alive until the call.
std::function<long(CKivara&)> User(const char* name) {
  return [=](CKivara& k) { return k.SetPersonalID(name); };
}

std::function<long(CKivara&)> Led(long mode) {
  return [=](CKivara& k) { return k.CameraLEDControl(mode); };
}

// A null name is accepted and sent as an empty value. Names may have up to 64 characters and LED
// modes run from 0 to 13. The rows on EN-202 and BRK-1650 use valid arguments, so only the target
// can cause their 604.
TEST(SetPersonalIdAndLedTest, RequestsAndChecks) {
  static const std::string k64(64, 'u');
  static const std::string k65(65, 'u');
  RunCases({
      {2, "CM-104", User("guest7"), 0, "/cgi-bin/select_user?name=guest7&TEMP=N"},
      // Every byte but a letter or digit is escaped, so no name can add a
      // key to the query.
      {2, "CM-104", User("Ann B/\xfc&x=1%"), 0, "/cgi-bin/select_user?name=Ann%20B%2F%FC%26x%3D1%25&TEMP=N"},
      // The unreserved marks of URLs too.
      {2, "CM-104", User("a-b.c_d~e"), 0, "/cgi-bin/select_user?name=a%2Db%2Ec%5Fd%7Ee&TEMP=N"},
      {2, "CM-104", User(nullptr), 0, "/cgi-bin/select_user?name=&TEMP=N"},
      {2, "CM-104", User(k64.c_str()), 0, "/cgi-bin/select_user?name=" + k64 + "&TEMP=N"},
      {2, "CM-104", User(k65.c_str()), -32144310, ""},
      {3, "EN-202", User("guest"), -32144604, ""},
      {2, "CM-104", Led(0), 0, "/cgi-bin/ledctrl?mode=0&TEMP=N"},
      {2, "CM-104", Led(13), 0, "/cgi-bin/ledctrl?mode=13&TEMP=N"},
      {2, "CM-104", Led(14), -32145310, ""},
      {2, "CM-104", Led(-1), -32145310, ""},
      {3, "EN-202", Led(1), -32145604, ""},
      {0, "BRK-1650", Led(1), -32145604, ""},
  });
}

TEST(CameraSettingsTest, NotLoggedInAndTransportFailures) {
  CKivara fresh;
  // The arguments are all valid, leaving the missing login as the reason for each refusal.
  const std::function<long(CKivara&)> calls[] = {Clock("2010/06/15 12:30:05"), User("a"), Led(1), [](CKivara& k) {
                                                   long ratio = 0;
                                                   return k.GetCamAspectRatio(1, &ratio);
                                                 }};
  // In the order of calls above. The calls share one object, and the differing function numbers
  // show that each recorded its own error.
  const long codes[] = {-32143601, -32144601, -32145601, -32141601};
  for (std::size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(calls[i](fresh), -1);
    EXPECT_EQ(LastErrorOf(fresh).code, codes[i]);
  }

  SetupSession s(2, "CM-104");
  ASSERT_TRUE(s.ok);
  // Mode 3 is valid, so the request goes out and the 403 answer becomes detail 707.
  s.device.device().SetAnswer("/cgi-bin/ledctrl", Body("denied", 403));
  EXPECT_EQ(s.kivara.CameraLEDControl(3), -1);
  EXPECT_EQ(s.Code(), -32245707);
}

TEST(GetCamAspectRatioTest, AnswersFromTheSessionWithoutARequest) {
  // A ratio of 16_9 is reported as 1 and 4_3 as 0. The Cobalt recorder has no ratio here and
  // reports 0, even for channel 5. A bad channel gives detail 311 in this function, not the 310 of
  // SetMultiAutoStMode.
  struct AspectCase {
    long type;
    const char* model;
    const char* ratio;  // the camera information page's ratio
    long channel;
    bool null;
    long code;
    long expected;
  } cases[] = {
      {2, "CM-104", "16_9", 1, false, 0, 1},          {2, "CM-104", "4_3", 1, false, 0, 0},
      {1, "CBT-6407", nullptr, 5, false, 0, 0},       {2, "CM-104", "16_9", 2, false, -32141311, -7},
      {2, "CM-104", "16_9", 0, false, -32141311, -7}, {2, "CM-104", "16_9", 1, true, -32141320, -7},
  };
  for (const AspectCase& c : cases) {
    SCOPED_TRACE(std::string(c.model) + " channel " + std::to_string(c.channel));
    SetupSession s(c.type, c.model, c.ratio ? CameraInfoPage(std::string("KV-") + c.model, c.ratio) : std::string());
    ASSERT_TRUE(s.ok) << LastErrorOf(s.kivara).text;
    // A value no answer uses, so a refused call that still wrote to the output would show.
    long ratio = -7;
    const long rc = s.kivara.GetCamAspectRatio(c.channel, c.null ? nullptr : &ratio);
    EXPECT_EQ(rc, c.code == 0 ? 0 : -1);
    if (c.code != 0) {
      EXPECT_EQ(s.Code(), c.code);
    }
    EXPECT_EQ(ratio, c.expected);
    EXPECT_TRUE(s.Requests().empty());
  }
}

}  // namespace
}  // namespace tarn::testing
