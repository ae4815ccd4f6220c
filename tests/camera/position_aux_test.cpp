// SetCamPosition, GetCamPosition, CamAuxControl and GetCamAuxStatus through
// the public API against a scripted device: check order, model limits, the
// exact requests, and answers that must not reach the caller's record.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "camera/setup_session.h"

namespace tarn::testing {
namespace {

using Requests = std::vector<std::string>;

// Checks run from the model to the channel, then pan, tilt, zoom and focus, and the first failure
// gives the code. The shared ranges are channel 1, pan 0 to 3599, tilt -300 to 900, zoom 10 to 360
// and focus 14 to 9999. A value inside these but beyond the model's own limit is clamped, not
// refused: CM-104 turns pan 3599 into 3500 and zoom 360 into 220, and CM-110 raises tilt -300 to
// -50.
TEST(SetCamPositionTest, RangeChecksModelLimitsAndRequest) {
  struct Case {
    long type;
    const char* model;
    // Members in order: channel, pan, tilt, zoom, focus. The channel is checked but does not
    // appear in the request.
    KivaraCamPosInfo pos;
    // The endings 311 to 315 follow the member order, channel to focus; 604 refuses the model.
    long code;            // 0: accepted
    const char* request;  // the request sent when accepted
  } cases[] = {
      {2, "CM-104", {1, 3599, -300, 360, 14}, 0, "/cgi-bin/absctrl?pan=3500&tilt=-300&zoom=220&focus=14&TEMP=N"},
      {2, "CM-108", {1, 3500, 900, 220, 9999}, 0, "/cgi-bin/absctrl?pan=3500&tilt=900&zoom=220&focus=9999&TEMP=N"},
      {2, "CM-110", {1, 3599, -300, 360, 14}, 0, "/cgi-bin/absctrl?pan=3599&tilt=-50&zoom=300&focus=14&TEMP=N"},
      {2, "CM-112", {1, 0, -49, 299, 14}, 0, "/cgi-bin/absctrl?pan=0&tilt=-49&zoom=299&focus=14&TEMP=N"},
      {2, "CM-130", {1, 3599, -300, 360, 14}, 0, "/cgi-bin/absctrl?pan=3500&tilt=-300&zoom=360&focus=14&TEMP=N"},
      // A camera whose model is not in the table has no limits of its own.
      {2, "ZZ-77", {1, 3599, -300, 360, 14}, 0, "/cgi-bin/absctrl?pan=3599&tilt=-300&zoom=360&focus=14&TEMP=N"},
      {2, "CM-104", {1, 3600, -301, 360, 14}, -32114312, ""},  // the first failing member decides
      {2, "CM-104", {1, -1, 0, 10, 14}, -32114312, ""},
      {2, "CM-104", {1, 0, -301, 10, 14}, -32114313, ""},
      {2, "CM-104", {1, 0, 901, 10, 14}, -32114313, ""},
      {2, "CM-104", {1, 0, 0, 9, 14}, -32114314, ""},
      {2, "CM-104", {1, 0, 0, 361, 14}, -32114314, ""},
      {2, "CM-104", {1, 0, 0, 10, 13}, -32114315, ""},
      {2, "CM-104", {1, 0, 0, 10, 10000}, -32114315, ""},
      {2, "CM-104", {2, 9999, 0, 10, 14}, -32114311, ""},
      {2, "CM-104", {0, 0, 0, 10, 14}, -32114311, ""},
      {2, "CM-101", {1, 0, 0, 10, 14}, -32114604, ""},  // no absolute positioning
      {2, "CM-135", {9, 0, 0, 10, 14}, -32114604, ""},  // the model before the arguments
      {3, "EN-202", {1, 0, 0, 10, 14}, -32114604, ""},
      {0, "BRK-1650", {1, 0, 0, 10, 14}, -32114604, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.model) + " pan " + std::to_string(c.pos.lPan));
    // A model the table lacks is written as the name of an unidentified camera.
    const bool unknown = std::string(c.model) == "ZZ-77";
    // Each row gets its own session, so an error code or request left by one row cannot satisfy
    // the next.
    SetupSession s(c.type, c.model, unknown ? "NAME=ZZ-77\r\nMAC=00:80:45:aa:bb:cc\r\nVERSION=1.05\r\n" : "");
    // A failed ASSERT leaves the whole test function, so the remaining rows do not run either.
    ASSERT_TRUE(s.ok) << LastErrorOf(s.kivara).text;
    s.ExpectOutcome(s.kivara.SetCamPosition(c.pos), c.code, c.request);
  }
}

TEST(SetCamPositionTest, StateAndTransportFailures) {
  // An object on which nothing has been set up refuses the call even though every argument is in
  // range.
  CKivara fresh;
  EXPECT_EQ(fresh.SetCamPosition({1, 0, 0, 10, 14}), -1);
  EXPECT_EQ(LastErrorOf(fresh).code, -32114601);

  SetupSession s(2, "CM-104");
  ASSERT_TRUE(s.ok);
  RecordingListener errors;
  s.kivara.SetOnErrorListener(&errors);
  // The answer is set for the bare path and applies to the request whatever its query string.
  s.device.device().SetAnswer("/cgi-bin/absctrl", Body("denied", 403));
  EXPECT_EQ(s.kivara.SetCamPosition({1, 10, 20, 30, 40}), -1);
  EXPECT_EQ(s.Code(), -32214707);
  // The size must be asserted before element 0 is read; with an EXPECT the next line could index
  // an empty vector.
  ASSERT_EQ(errors.CallsOf("error").size(), 1u);
  EXPECT_EQ(errors.CallsOf("error")[0].a, -32214707);
  // The listener is declared after the session and is therefore destroyed first, so it is detached
  // while both still exist.
  s.kivara.SetOnErrorListener(nullptr);
}

// Every value needs its closing '&': the second row fails only because FOCUS=4 lacks one. A
// missing key and a number too large to hold give the same code as that, while an empty body has a
// code of its own.
TEST(GetCamPositionTest, FillsTheRecordOnlyFromACompleteAnswer) {
  struct Case {
    std::string answer;
    long code;
    // lChannel is the caller's input and stays 1 in every row.
    KivaraCamPosInfo expected;  // sentinel values stay when refused
  } cases[] = {
      {"PAN=1200&TILT=-45&ZOOM=100&FOCUS=500&\r\n", 0, {1, 1200, -45, 100, 500}},
      {"PAN=1&TILT=2&ZOOM=3&FOCUS=4", -32215709, {1, -7, -7, -7, -7}},
      {"PAN=1&TILT=2&FOCUS=4&", -32215709, {1, -7, -7, -7, -7}},
      {"PAN=99999999999999999999&TILT=2&ZOOM=3&FOCUS=4&", -32215709, {1, -7, -7, -7, -7}},
      {"", -32215639, {1, -7, -7, -7, -7}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.answer);
    SetupSession s(2, "CM-104");
    ASSERT_TRUE(s.ok);
    s.device.device().SetAnswer("/cgi-bin/absget", Body(c.answer));
    // No answer contains -7, so a record filled field by field would show: in the row without
    // ZOOM, PAN=1 is readable but must not reach lPan.
    KivaraCamPosInfo pos{1, -7, -7, -7, -7};
    const long rc = s.kivara.GetCamPosition(&pos);
    EXPECT_EQ(rc, c.code == 0 ? 0 : -1);
    if (c.code != 0) {
      EXPECT_EQ(s.Code(), c.code);
    }
    EXPECT_EQ(pos.lChannel, c.expected.lChannel);
    EXPECT_EQ(pos.lPan, c.expected.lPan);
    EXPECT_EQ(pos.lTilt, c.expected.lTilt);
    EXPECT_EQ(pos.lZoom, c.expected.lZoom);
    EXPECT_EQ(pos.lFocus, c.expected.lFocus);
    // Even a refused answer costs exactly one request; nothing is retried.
    EXPECT_EQ(s.Requests(), Requests{"/cgi-bin/absget?TEMP=N"});
  }
}

// The CM-113 row passes a null pointer and still gets 604, so the model is checked before the
// pointer.
TEST(GetCamPositionTest, RefusalsBeforeAnyRequest) {
  struct Case {
    long type;
    const char* model;
    bool null;
    long channel;
    long code;
  } cases[] = {
      {2, "CM-104", true, 1, -32115310}, {2, "CM-104", false, 2, -32115311}, {2, "CM-104", false, 0, -32115311},
      {2, "CM-113", true, 1, -32115604}, {3, "EN-201", false, 1, -32115604}, {1, "CBT-6407", false, 1, -32115604},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.model);
    SetupSession s(c.type, c.model);
    ASSERT_TRUE(s.ok);
    KivaraCamPosInfo pos{c.channel, 0, 0, 0, 0};
    EXPECT_EQ(s.kivara.GetCamPosition(c.null ? nullptr : &pos), -1);
    EXPECT_EQ(s.Code(), c.code);
    EXPECT_TRUE(s.Requests().empty());
  }
}

// The third member picks the word sent, 1 for "no" and 0 for "nc". The EN models also send the
// channel and an output number, where 0 becomes 3 while 1 and 2 go unchanged. CM-104 takes channel
// 1 only, EN-202 takes 1 to 4. The CM-136 row has every argument out of range and still reports
// the model.
TEST(CamAuxControlTest, ChecksAndRequestPerFamily) {
  struct Case {
    long type;
    const char* model;
    KivaraCamAuxInfo info;
    long code;
    const char* request;
  } cases[] = {
      {2, "CM-104", {1, 2, 1}, 0, "/cgi-bin/pioctrl?almtrm=no&TEMP=N"},  // the output number is not sent
      {2, "CM-104", {1, 0, 0}, 0, "/cgi-bin/pioctrl?almtrm=nc&TEMP=N"},
      {3, "EN-202", {1, 0, 1}, 0, "/cgi-bin/pioctrl?almtrm=no&almtrmno=3&ch=1&TEMP=N"},
      {3, "EN-202", {4, 2, 0}, 0, "/cgi-bin/pioctrl?almtrm=nc&almtrmno=2&ch=4&TEMP=N"},
      {3, "EN-201", {3, 1, 1}, 0, "/cgi-bin/pioctrl?almtrm=no&almtrmno=1&ch=3&TEMP=N"},
      {2, "CM-104", {2, 0, 1}, -32136311, ""},
      {3, "EN-202", {5, 0, 1}, -32136311, ""},
      {3, "EN-202", {0, 0, 1}, -32136311, ""},
      {2, "CM-104", {1, 3, 1}, -32136312, ""},
      {2, "CM-104", {1, -1, 1}, -32136312, ""},
      {2, "CM-104", {1, 0, 2}, -32136313, ""},
      {2, "CM-120", {1, 0, 1}, -32136604, ""},
      {2, "CM-136", {7, 9, 9}, -32136604, ""},
      {1, "CBT-6407", {1, 0, 1}, -32136604, ""},
      {4, "FLT-1610", {1, 0, 1}, -32136604, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.model) + " aux " + std::to_string(c.info.lAuxNo));
    SetupSession s(c.type, c.model);
    ASSERT_TRUE(s.ok);
    s.ExpectOutcome(s.kivara.CamAuxControl(c.info), c.code, c.request);
  }
}

TEST(GetCamAuxStatusTest, ReadsTheInformationPage) {
  SetupSession s(3, "EN-202");
  ASSERT_TRUE(s.ok);
  // The page is replaced after the session is set up, so the status must come from a fresh read.
  s.device.Change([](ScriptedRecorder::Pages& p) { p.getinfo = "NAME=KV-EN-202\r\nsAUX=open\r\nratio=4_3\r\n"; });
  long status = -1;
  ASSERT_EQ(s.kivara.GetCamAuxStatus(4, 0, &status), 0) << LastErrorOf(s.kivara).text;
  EXPECT_EQ(status, 1);
  // Channel 4 leaves no trace in the request: it is range-checked, but the page is the same for
  // each channel.
  EXPECT_EQ(s.Requests(), Requests{"/cgi-bin/getinfo?FILE=1&page=N"});

  // A page without the key is an answer too: status 3.
  s.device.Change([](ScriptedRecorder::Pages& p) { p.getinfo = "NAME=KV-EN-202\r\n"; });
  // Reset so that the value checked below can only come from this call.
  status = -1;
  ASSERT_EQ(s.kivara.GetCamAuxStatus(1, 0, &status), 0);
  EXPECT_EQ(status, 3);

  s.device.Change([](ScriptedRecorder::Pages& p) { p.getinfo = ""; });
  status = -1;
  EXPECT_EQ(s.kivara.GetCamAuxStatus(1, 0, &status), -1);
  EXPECT_EQ(s.Code(), -32237639);
  // An empty page is an error, unlike a page without the key, and leaves the caller's variable
  // alone.
  EXPECT_EQ(status, -1);
}

// Output 1, which CamAuxControl accepts, is refused here. The EN-202 row has both channel 5 and
// output 1 wrong and reports the channel, so that is checked first.
TEST(GetCamAuxStatusTest, RefusalsBeforeAnyRequest) {
  struct Case {
    long type;
    const char* model;
    long channel;
    long aux;
    bool null;
    long code;
  } cases[] = {
      {2, "CM-104", 1, 1, false, -32137320},   {2, "CM-104", 2, 0, false, -32137310},
      {3, "EN-202", 5, 1, false, -32137310},   {2, "CM-104", 1, 0, true, -32137330},
      {0, "BRK-1650", 1, 0, false, -32137604},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.model) + " channel " + std::to_string(c.channel));
    SetupSession s(c.type, c.model);
    ASSERT_TRUE(s.ok);
    long status = -1;
    EXPECT_EQ(s.kivara.GetCamAuxStatus(c.channel, c.aux, c.null ? nullptr : &status), -1);
    EXPECT_EQ(s.Code(), c.code);
    EXPECT_EQ(status, -1);
    EXPECT_TRUE(s.Requests().empty());
  }
}

}  // namespace
}  // namespace tarn::testing
