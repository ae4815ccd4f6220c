// CamOperation and GetCamOperationStatus through the public API against a
// scripted device: what each target accepts, the checks in their order, the
// exact requests per family, the operation status they leave, the preset
// delete through a recorder's port forwarding, and the asynchronous form.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "camera/ptz_session.h"

namespace tarn::testing {
namespace {

constexpr long Err(long detail, long stage = 1, long lead = 2, long fn = 16) {
  return ErrorOf(fn, detail, stage, lead);
}

// The detail a kind the target lacks is refused with.
constexpr long kKindDetail[12] = {0, 610, 610, 610, 645, 645, 616, 640, 641, 647, 648, 649};

// Which kinds 0 to 11 each target accepts ('+') or refuses (its kind's
// detail, or the target's refusal when set), with the highest preset and
// patrol numbers it takes.
TEST(CamOperationTest, CapabilitiesOfEveryTargetAndKind) {
  struct Target {
    long type;
    const char* model;
    const char* channel_model;  // Cobalt only
    const char* kinds;          // kinds 0..11
    long refusal;               // 604 or 609 for every kind; 0: per kind
    long max_preset;
    long max_patrol;
  } targets[] = {
      {0, "BRK-1650", "", "++++++---+++", 0, 256, 1},
      {4, "FLT-1600", "", "++++++---+++", 0, 256, 1},
      {2, "CM-104", "", "+++++++-++--", 0, 64, 0},
      {2, "CM-131", "", "+-+++++-++--", 0, 64, 0},
      {2, "CM-110", "", "+++++++-++-+", 0, 256, 4},
      {2, "CM-117", "", "+------++---", 0, 0, 0},
      {2, "CM-124", "", "+-------+---", 0, 0, 0},
      {2, "CM-101", "", "", 604, 0, 0},
      {2, "CM-136", "", "", 604, 0, 0},
      {3, "EN-202", "", "++++++---+++", 0, 256, 1},
      {3, "EN-203", "", "++++++---+-+", 0, 256, 4},  // sort refused
      {1, "CBT-1604", "CM-104", "++++++---+--", 0, 256, 0},
      {1, "CBT-1604", "CM-109x", "++++++---+-+", 0, 256, 1},
      {1, "CBT-1604", "CM-131", "+-++++---+--", 0, 256, 0},
      {1, "CBT-1604", "EN-202", "++++++---+++", 0, 256, 1},
      {1, "CBT-1604", "EN-203", "++++++---+-+", 0, 256, 1},
      {1, "CBT-1604", "ZZ-1", "++++++---+++", 0, 256, 1},  // a camera the table lacks
      {1, "CBT-1604", "CM-10x", "", 604, 0, 0},
      {1, "CBT-1604", "CM-119", "", 604, 0, 0},
      {1, "CBT-1604", "--", "", 609, 0, 0},
  };
  for (const Target& t : targets) {
    SCOPED_TRACE(std::string(t.model) + " " + t.channel_model);
    PtzSession s(t.type, t.model, t.type == 1 ? std::vector<std::string>{t.channel_model} : std::vector<std::string>{});
    ASSERT_TRUE(s.ok) << LastErrorOf(s.kivara).text;
    for (long kind = 0; kind <= 11; ++kind) {
      SCOPED_TRACE("kind " + std::to_string(kind));
      const long value = kind >= 4 && kind <= 6 ? 1 : (kind == 8 || kind == 11 ? 1 : 0);
      s.Clear();
      const long rc = s.kivara.CamOperation({1, kind, value}, 0, nullptr);
      const bool accepted = t.refusal == 0 && t.kinds[kind] == '+';
      if (accepted) {
        EXPECT_EQ(rc, 0) << LastErrorOf(s.kivara).text;
        EXPECT_EQ(s.Sent().size(), 1u);
        // Back to no automatic mode for the next kind.
        EXPECT_EQ(s.kivara.CamOperation({1, 0, 0}, 0, nullptr), 0);
      } else {
        EXPECT_EQ(rc, -1);
        EXPECT_EQ(s.Code(), Err(t.refusal != 0 ? t.refusal : kKindDetail[kind]));
        EXPECT_TRUE(s.Sent().empty());
      }
    }
    if (t.refusal != 0) continue;
    if (t.max_preset > 0) {
      EXPECT_EQ(s.kivara.CamOperation({1, 5, t.max_preset}, 0, nullptr), 0);
      EXPECT_EQ(s.kivara.CamOperation({1, 5, t.max_preset + 1}, 0, nullptr), -1);
      EXPECT_EQ(s.Code(), Err(313));
    }
    if (t.max_patrol > 0) {
      EXPECT_EQ(s.kivara.CamOperation({1, 11, t.max_patrol}, 0, nullptr), 0);
      if (t.max_patrol < 4) {
        EXPECT_EQ(s.kivara.CamOperation({1, 11, t.max_patrol + 1}, 0, nullptr), -1);
        EXPECT_EQ(s.Code(), Err(650));
      }
    }
  }
}

TEST(CamOperationTest, RequestsPerFamily) {
  struct Case {
    long type;
    const char* model;
    KivaraCamOpeInfo info;
    Requests expected;
  } cases[] = {
      {0, "BRK-1650", {2, 0, 0}, {"/cgi-bin/camctl.cgi?UID=UID0001&CH=2&CMD=AUTOPAN&CTRL=END&TEMP=N"}},
      {0, "BRK-1650", {2, 1, 0}, {"/cgi-bin/camctl.cgi?UID=UID0001&CH=2&CMD=AUTOPAN&CTRL=START&TEMP=N"}},
      {0, "BRK-1650", {2, 10, 0}, {"/cgi-bin/camctl.cgi?UID=UID0001&CH=2&CMD=AUTOPAN&CTRL=START&TEMP=N"}},
      {0,
       "BRK-1650",
       {2, 3, 0},
       {"/cgi-bin/camctl.cgi?UID=UID0001&CH=2&CMD=FOCUS&CTRL=AUTO&HTML=cgiblank.html&TEMP=N"}},
      {0, "BRK-1650", {2, 5, 7}, {"/cgi-bin/camctl.cgi?UID=UID0001&CH=2&CMD=PRESET&NO=07&TEMP=N"}},
      // Preset programming: channel in five digits, the code in upper-case
      // hexadecimal, the control address the status text reported, no TEMP.
      {0, "BRK-1650", {1, 4, 1}, {"/cgi-bin/psdctl.cgi?UID=UID0001&FORMAT=1&TOADR=01234&CMD=GS1&PARAM=00001:9030064"}},
      {0, "BRK-1650", {1, 4, 64}, {"/cgi-bin/psdctl.cgi?UID=UID0001&FORMAT=1&TOADR=01234&CMD=GS1&PARAM=00001:90300A3"}},
      {0, "BRK-1650", {3, 4, 65}, {"/cgi-bin/psdctl.cgi?UID=UID0001&FORMAT=1&TOADR=01234&CMD=GS1&PARAM=00003:903116C"}},
      {0,
       "BRK-1650",
       {16, 4, 256},
       {"/cgi-bin/psdctl.cgi?UID=UID0001&FORMAT=1&TOADR=01234&CMD=GS1&PARAM=00016:903122B"}},
      {1, "CBT-1604", {1, 0, 0}, {"/cgi-bin/camctl.cgi?UID=UID0001&CMD=AUTOPAN&CTRL=END&CH=1&TEMP=N"}},
      {1, "CBT-1604", {1, 1, 0}, {"/cgi-bin/camctl.cgi?UID=UID0001&CMD=AUTOTRACK&CTRL=START&CH=1&TEMP=N"}},
      {4, "FLT-1600", {3, 2, 0}, {"/cgi-bin/camctl.cgi?UID=UID0001&CMD=AUTOPAN&CTRL=START&CH=3&TEMP=N"}},
      {4,
       "FLT-1600",
       {3, 3, 0},
       {"/cgi-bin/camctl.cgi?UID=UID0001&CMD=FOCUS&CTRL=AUTO&CH=3&HTML=cgiblank.html&TEMP=N"}},
      {4, "FLT-1600", {3, 4, 200}, {"/cgi-bin/camctl.cgi?UID=UID0001&CH=3&CMD=PRESETPRG&NO=200&TEMP=N"}},
      {4, "FLT-1600", {3, 5, 9}, {"/cgi-bin/camctl.cgi?UID=UID0001&CH=3&CMD=PRESET&NO=9&TEMP=N"}},
      {4, "FLT-1600", {3, 9, 0}, {"/cgi-bin/camctl.cgi?UID=UID0001&CMD=PRESETSEQ&CTRL=START&CH=3&TEMP=N"}},
      {4, "FLT-1600", {3, 10, 0}, {"/cgi-bin/camctl.cgi?UID=UID0001&CMD=ATSORT&CTRL=START&CH=3&TEMP=N"}},
      {4, "FLT-1600", {3, 11, 1}, {"/cgi-bin/camctl.cgi?UID=UID0001&CMD=PATROL&CTRL=START&CH=3&TEMP=N"}},
      {2, "CM-110", {1, 0, 0}, {"/cgi-bin/camctrl?atmode=off&TEMP=N"}},
      {2, "CM-110", {1, 1, 0}, {"/cgi-bin/camctrl?atmode=attrack&TEMP=N"}},
      {2, "CM-110", {1, 2, 0}, {"/cgi-bin/camctrl?atmode=atpan&TEMP=N"}},
      {2, "CM-110", {1, 3, 0}, {"/cgi-bin/camctrl?af=on&TEMP=N"}},
      {2, "CM-110", {1, 4, 12}, {"/cgi-bin/camposiset?presetset=12&TEMP=N"}},
      {2, "CM-110", {1, 5, 0}, {"/cgi-bin/camctrl?preset=0&TEMP=N"}},  // home
      {2, "CM-110", {1, 6, 12}, {"/cgi-bin/camposiset?presetdel=12&TEMP=N"}},
      {2, "CM-110", {1, 8, 1}, {"/cgi-bin/image_adjust?sd=1&TEMP=N"}},
      {2, "CM-110", {1, 9, 0}, {"/cgi-bin/camctrl?atmode=seq&TEMP=N"}},
      {2, "CM-110", {1, 11, 1}, {"/cgi-bin/camctrl?atmode=patrol&TEMP=N"}},
      {2, "CM-110", {1, 11, 4}, {"/cgi-bin/camctrl?atmode=patrol4&TEMP=N"}},
      {2, "CM-117", {1, 7, 0}, {"/cgi-bin/back_focus?auto=on&TEMP=N"}},
      {3, "EN-203", {1, 2, 0}, {"/cgi-bin/camctrl?atmode=atpan&ch=1&TEMP=N"}},
      {3, "EN-203", {1, 4, 3}, {"/cgi-bin/camposiset?presetset=3&ch=1&TEMP=N"}},
      {3, "EN-203", {1, 5, 3}, {"/cgi-bin/camctrl?preset=3&ch=1&TEMP=N"}},
      {3, "EN-203", {1, 11, 3}, {"/cgi-bin/camctrl?atmode=patrol3&ch=1&TEMP=N"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.model) + " kind " + std::to_string(c.info.lOperation));
    PtzSession s(c.type, c.model, c.type == 1 ? std::vector<std::string>{"CM-104"} : std::vector<std::string>{});
    ASSERT_TRUE(s.ok);
    EXPECT_EQ(s.kivara.CamOperation(c.info, 0, nullptr), 0) << LastErrorOf(s.kivara).text;
    EXPECT_EQ(s.Sent(), c.expected);
  }
}

TEST(CamOperationTest, ChecksInTheirOrder) {
  struct Case {
    long type;
    const char* model;
    KivaraCamOpeInfo info;
    int async;
    long code;
  } cases[] = {
      {2, "CM-101", {9, 99, 0}, 0, Err(604)},    // the target before the arguments
      {2, "CM-104", {2, 99, 0}, 0, Err(311)},    // channel before kind
      {2, "CM-104", {1, 12, 0}, 0, Err(312)},    //
      {2, "CM-104", {1, -1, 0}, 0, Err(312)},    //
      {2, "CM-104", {1, 10, 0}, 1, Err(648)},    // capability before the callback
      {2, "CM-104", {1, 4, 0}, 0, Err(623)},     // home cannot be set
      {2, "CM-104", {1, 6, 0}, 0, Err(623)},     // nor deleted
      {2, "CM-104", {1, 4, -1}, 0, Err(313)},    //
      {2, "CM-104", {1, 4, 65}, 0, Err(313)},    // 64 presets
      {2, "CM-104", {1, 8, 2}, 0, Err(313)},     // image mode 0 or 1
      {0, "BRK-1650", {1, 11, 5}, 0, Err(313)},  // patrol 1 to 4 ...
      {0, "BRK-1650", {1, 11, 2}, 0, Err(650)},  // ... and at most the target's
      {0, "BRK-1650", {1, 11, 0}, 0, Err(313)},  //
      {2, "CM-104", {1, 5, 3}, 1, Err(330)},     // async without a callback
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.model) + " kind " + std::to_string(c.info.lOperation));
    PtzSession s(c.type, c.model);
    ASSERT_TRUE(s.ok);
    EXPECT_EQ(s.kivara.CamOperation(c.info, c.async, nullptr), -1);
    EXPECT_EQ(s.Code(), c.code);
    EXPECT_TRUE(s.Sent().empty());
  }
  CKivara fresh;
  EXPECT_EQ(fresh.CamOperation({1, 1, 0}, 0, nullptr), -1);
  EXPECT_EQ(LastErrorOf(fresh).code, Err(601));
  long status = 0;
  EXPECT_EQ(fresh.GetCamOperationStatus(1, &status), -1);
  EXPECT_EQ(LastErrorOf(fresh).code, Err(601, 1, 2, 29));

  PtzSession s(2, "CM-104");
  ASSERT_TRUE(s.ok);
  EXPECT_EQ(s.kivara.GetCamOperationStatus(2, &status), -1);
  EXPECT_EQ(s.Code(), Err(310, 1, 2, 29));
  EXPECT_EQ(s.kivara.GetCamOperationStatus(1, nullptr), -1);
  EXPECT_EQ(s.Code(), Err(320, 1, 2, 29));
}

// The operation status each kind leaves, as GetCamOperationStatus and the
// operation-status listener see it, and the automatic mode ended before a
// preset recall.
TEST(CamOperationTest, OperationStatusAndRecallDuringAutoMode) {
  PtzSession s(2, "CM-110");
  ASSERT_TRUE(s.ok);
  RecordingListener listener;
  s.kivara.SetOnOperationStatusListener(&listener);

  EXPECT_EQ(s.kivara.CamOperation({1, 2, 0}, 0, nullptr), 0);  // auto pan
  EXPECT_EQ(s.Status(1), 2);
  EXPECT_EQ(s.kivara.CamOperation({1, 4, 5}, 0, nullptr), -1);  // no preset set during auto pan
  EXPECT_EQ(s.Code(), Err(622));
  s.Clear();
  EXPECT_EQ(s.kivara.CamOperation({1, 5, 3}, 0, nullptr), 0);
  EXPECT_EQ(s.Sent(), (Requests{"/cgi-bin/camctrl?atmode=off&TEMP=N", "/cgi-bin/camctrl?preset=3&TEMP=N"}));
  EXPECT_EQ(s.Status(1), 0);

  EXPECT_EQ(s.kivara.CamOperation({1, 1, 0}, 0, nullptr), 0);  // auto track: recall stops it too
  s.Clear();
  EXPECT_EQ(s.kivara.CamOperation({1, 5, 0}, 0, nullptr), 0);
  EXPECT_EQ(s.Sent(), (Requests{"/cgi-bin/camctrl?atmode=off&TEMP=N", "/cgi-bin/camctrl?preset=0&TEMP=N"}));

  EXPECT_EQ(s.kivara.CamOperation({1, 9, 0}, 0, nullptr), 0);  // sequence
  EXPECT_EQ(s.Status(1), 9);
  s.Clear();
  EXPECT_EQ(s.kivara.CamOperation({1, 5, 2}, 0, nullptr), 0);  // only auto track and pan are ended first
  EXPECT_EQ(s.Sent(), (Requests{"/cgi-bin/camctrl?preset=2&TEMP=N"}));
  EXPECT_EQ(s.kivara.CamOperation({1, 11, 2}, 0, nullptr), 0);  // patrol
  EXPECT_EQ(s.Status(1), 11);
  EXPECT_EQ(s.kivara.CamOperation({1, 3, 0}, 0, nullptr), 0);  // auto focus leaves the status
  EXPECT_EQ(s.kivara.CamOperation({1, 8, 0}, 0, nullptr), 0);
  EXPECT_EQ(s.Status(1), 11);
  EXPECT_EQ(s.kivara.CamOperation({1, 4, 5}, 0, nullptr), 0);  // preset set ends the patrol
  EXPECT_EQ(s.Status(1), 0);
  EXPECT_EQ(s.kivara.CamOperation({1, 4, 6}, 0, nullptr), 0);  // and otherwise leaves it

  // A failed request changes nothing.
  EXPECT_EQ(s.kivara.CamOperation({1, 2, 0}, 0, nullptr), 0);
  s.device.device().SetAnswer("/cgi-bin/camctrl", Answer("no", 500));
  EXPECT_EQ(s.kivara.CamOperation({1, 0, 0}, 0, nullptr), -1);
  EXPECT_EQ(s.Code(), Err(708, 2));
  EXPECT_EQ(s.Status(1), 2);

  // Every change once, in order, on channel 1.
  ASSERT_TRUE(listener.WaitFor("operation", 9, 2000));
  std::vector<long> seen;
  for (const auto& call : listener.CallsOf("operation")) {
    EXPECT_EQ(call.a, 1);
    seen.push_back(call.b);
  }
  EXPECT_EQ(seen, (std::vector<long>{2, 0, 1, 0, 9, 0, 11, 0, 2}));
  s.kivara.SetOnOperationStatusListener(nullptr);
}

// A Brisk recorder whose status text gave no usable control address cannot
// program presets; a target the URL table has no entry for sends nothing and
// records no new error.
TEST(CamOperationTest, RequestsThatCannotBeBuilt) {
  struct Case {
    const char* status_text;
    long code;
  } cases[] = {
      {"ALARMIND:0\r\n", Err(709, 2)},                         // no address reported
      {"SYSPSDADDR:12&UID=x\r\nALARMIND:0\r\n", Err(709, 2)},  // not only digits
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.status_text);
    ScriptedRecorder device(0, "BRK-1650");
    device.Change([&](ScriptedRecorder::Pages& p) { p.sdk_status = c.status_text; });
    CKivara kivara;
    kivara.SetParameter(device.Params());
    ASSERT_EQ(kivara.Login(), 0);
    device.device().ClearRequests();
    EXPECT_EQ(kivara.CamOperation({1, 4, 1}, 0, nullptr), -1);
    EXPECT_EQ(LastErrorOf(kivara).code, c.code);
    EXPECT_TRUE(device.Targets().empty());
  }

  // An unidentified Brisk recorder may try every kind; those it has no
  // request for fail without an error of their own.
  PtzSession s(0, "[BRK-0000]");
  ASSERT_TRUE(s.ok) << LastErrorOf(s.kivara).text;
  EXPECT_EQ(s.kivara.CamOperation({1, 12, 0}, 0, nullptr), -1);  // leaves 312 as the last error
  for (long kind : {6L, 7L, 8L}) {
    EXPECT_EQ(s.kivara.CamOperation({1, kind, 1}, 0, nullptr), -1);
    EXPECT_EQ(s.Code(), Err(312));
  }
  EXPECT_TRUE(s.Sent().empty());
  EXPECT_EQ(s.kivara.CamOperation({1, 11, 4}, 0, nullptr), 0);  // four patrols when unidentified
}

// Preset delete through a Cobalt recorder: the forwarded port of the
// channel's camera from the port-forwarding page, then the delete sent to
// that port.
TEST(CamOperationTest, PresetDeleteThroughPortForwarding) {
  // The camera takes only the session's credentials.
  sim::ScriptedDevice camera;
  camera.SetDefaultAnswer(Answer("OK\r\n"));
  camera.RequireBasicAuth("admin", "secret");
  const std::string port = std::to_string(camera.port());
  struct Case {
    sim::ScriptedAnswer page;
    long code;         // 0: sent to the camera
    bool keeps_error;  // -1 without a new error
  } cases[] = {
      {Answer("PORTFWSWITCH=01\r\nPORTFW001=" + port + "\r\nPORTFW002=0\r\n"), 0, false},
      {Answer("PORTFWSWITCH=00\r\nPORTFW001=" + port + "\r\n"), Err(620, 2), false},
      {Answer("PORTFWSWITCH=1\r\nPORTFW002=" + port + "\r\n"), Err(709, 2), false},
      {Answer("PORTFW001=" + port + "\r\n"), Err(709, 2), false},
      {Answer("PORTFWSWITCH=01\r\nPORTFW001=" + port), Err(709, 2), false},  // no CR LF after the port
      {Answer("PORTFWSWITCH=01\r\nPORTFW001=70000\r\n"), Err(709, 2), false},
      {Answer("Not Found", 404), Err(621, 2), false},
      {Answer(""), Err(639, 2), false},
      {Answer("PORTFWSWITCH=01\r\nPORTFW001=0\r\n"), 0, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.page.body);
    // A recorder model outside the table may delete presets.
    PtzSession s(1, "[CBT-0000]", {"CM-104", "CM-104"});
    ASSERT_TRUE(s.ok) << LastErrorOf(s.kivara).text;
    s.device.device().SetAnswer("/cgi-bin/nwportforward.cgi", c.page);
    camera.ClearRequests();
    EXPECT_EQ(s.kivara.CamOperation({1, 12, 0}, 0, nullptr), -1);  // an error to keep
    const long rc = s.kivara.CamOperation({1, 6, 7}, 0, nullptr);
    EXPECT_EQ(s.Sent(), Requests{"/cgi-bin/nwportforward.cgi?UID=UID0001&HTML=sdk_portforwarding.html&TEMP=N"});
    Requests to_camera;  // those that carried credentials
    for (const auto& r : camera.Requests()) {
      if (!r.Header("Authorization").empty()) to_camera.push_back(MaskTimes(r.target));
    }
    if (c.code == 0 && !c.keeps_error) {
      EXPECT_EQ(rc, 0) << LastErrorOf(s.kivara).text;
      EXPECT_EQ(to_camera, Requests{"/cgi-bin/camposiset?presetdel=7&TEMP=N"});
    } else {
      EXPECT_EQ(rc, -1);
      EXPECT_EQ(s.Code(), c.keeps_error ? Err(312) : c.code);
      EXPECT_TRUE(to_camera.empty());
    }
  }

  // Asynchronously the worker connects to the forwarded port.
  PtzSession s(1, "[CBT-0000]", {"CM-104"});
  ASSERT_TRUE(s.ok);
  s.device.device().SetAnswer("/cgi-bin/nwportforward.cgi", Answer("PORTFWSWITCH=01\r\nPORTFW001=" + port + "\r\n"));
  camera.ClearRequests();
  struct Done : IAppDeviceCB {
    std::atomic<long> channel{0};
    long OnCamOperation(long ch) override {
      channel = ch;
      return 0;
    }
  } done;
  EXPECT_EQ(s.kivara.CamOperation({1, 6, 9}, 1, &done), 0);
  ASSERT_TRUE(camera.WaitForRequests(1, 5000));
  for (int i = 0; i < 500 && done.channel == 0; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  EXPECT_EQ(done.channel, 1);
  EXPECT_EQ(MaskTimes(camera.Targets().back()), "/cgi-bin/camposiset?presetdel=9&TEMP=N");

  // A Flint recorder has no port forwarding.
  PtzSession flint(4, "[FLT-0000]");
  ASSERT_TRUE(flint.ok);
  EXPECT_EQ(flint.kivara.CamOperation({1, 6, 9}, 0, nullptr), -1);
  EXPECT_EQ(flint.Code(), Err(604));
  EXPECT_TRUE(flint.Sent().empty());
}

// A stop while the port-forwarding page is being read ends the preset
// delete there: the call fails at once and nothing reaches the camera, also
// once the recorder's late answer has come.
TEST(CamOperationTest, StopDuringThePortForwardingLookupSendsNothing) {
  using Clock = std::chrono::steady_clock;
  constexpr int kAnswerDelayMs = 1000;
  for (int async = 0; async <= 1; ++async) {
    for (bool logout : {false, true}) {
      SCOPED_TRACE(std::to_string(async) + (logout ? " logout" : " stop"));
      sim::ScriptedDevice camera;
      camera.SetDefaultAnswer(Answer("OK\r\n"));
      PtzSession s(1, "[CBT-0000]", {"CM-104"});
      ASSERT_TRUE(s.ok);
      sim::ScriptedAnswer late = Answer("PORTFWSWITCH=01\r\nPORTFW001=" + std::to_string(camera.port()) + "\r\n");
      late.fault = sim::Fault::kDelay;
      late.delay_ms = kAnswerDelayMs;
      s.device.device().SetAnswer("/cgi-bin/nwportforward.cgi", late);
      struct Done : IAppDeviceCB {
        std::atomic<int> calls{0};
        long OnCamOperation(long) override {
          ++calls;
          return 0;
        }
      } done;
      const auto start = Clock::now();
      std::atomic<long> rc{1};
      Clock::time_point returned;
      std::thread caller([&] {
        rc = s.kivara.CamOperation({1, 6, 9}, async, async ? &done : nullptr);
        returned = Clock::now();
      });
      ASSERT_TRUE(s.device.device().WaitForRequests(1, 2000));
      if (logout) {
        s.kivara.Logout();
      } else {
        EXPECT_EQ(s.kivara.StopConnection(), 0);
      }
      const auto stopped = Clock::now();
      caller.join();
      EXPECT_EQ(rc, -1);
      EXPECT_EQ(s.Code(), Err(704, 2));
      EXPECT_LT(returned - stopped, std::chrono::milliseconds(kAnswerDelayMs / 2));
      // Past the recorder's answer, and time for a worker to have sent.
      std::this_thread::sleep_until(start + std::chrono::milliseconds(kAnswerDelayMs + 300));
      EXPECT_TRUE(camera.Targets().empty());
      EXPECT_EQ(done.calls, 0);
    }
  }
}

struct CountingCallback : IAppDeviceCB {
  std::atomic<int> calls{0};
  std::atomic<long> channel{0};
  // With a session: the channel's operation status as the callback sees it.
  CKivara* kivara = nullptr;
  std::atomic<long> status_in_call{-99};
  long OnCamOperation(long ch) override {
    channel = ch;
    if (kivara != nullptr) {
      long status = -99;
      status_in_call = kivara->GetCamOperationStatus(ch, &status) == 0 ? status : -98;
    }
    ++calls;
    return 0;
  }
  bool WaitFor(int n, int timeout_ms) {
    for (int i = 0; i < timeout_ms / 5 && calls < n; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    return calls >= n;
  }
};

TEST(CamOperationTest, AsynchronousCompletionEvenOnFailure) {
  PtzSession s(3, "EN-202");
  ASSERT_TRUE(s.ok);
  RecordingListener errors;
  s.kivara.SetOnErrorListener(&errors);
  sim::ScriptedAnswer slow = Answer("denied", 403);
  slow.fault = sim::Fault::kDelay;
  slow.delay_ms = 300;
  s.device.device().SetAnswer("/cgi-bin/camctrl", slow);
  CountingCallback cb;
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(s.kivara.CamOperation({1, 2, 0}, 1, &cb), 0);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(250));  // before the answer
  EXPECT_EQ(s.Code(), 0);
  ASSERT_TRUE(cb.WaitFor(1, 5000));
  EXPECT_EQ(cb.channel, 1);
  ASSERT_TRUE(errors.WaitFor("error", 1, 2000));
  EXPECT_EQ(errors.CallsOf("error")[0].a, Err(707, 2));
  EXPECT_EQ(s.Code(), 0);  // a worker's failure is not the last error
  EXPECT_EQ(s.Status(1), 0);
  EXPECT_EQ(s.Sent(), Requests{"/cgi-bin/camctrl?atmode=atpan&ch=1&TEMP=N"});

  // Success sets the status before the callback: the callback reads it.
  s.device.device().SetAnswer("/cgi-bin/camctrl", Answer("OK\r\n"));
  cb.kivara = &s.kivara;
  EXPECT_EQ(s.kivara.CamOperation({1, 9, 0}, 1, &cb), 0);
  ASSERT_TRUE(cb.WaitFor(2, 5000));
  EXPECT_EQ(cb.status_in_call, 9);
  EXPECT_EQ(s.Status(1), 9);
  s.kivara.SetOnErrorListener(nullptr);
}

// StopConnection, Logout and destruction while asynchronous operations
// hang on the device: every one is cancelled, its callback still called.
TEST(CamOperationTest, StopWhileOperationsRun) {
  for (int variant = 0; variant < 3; ++variant) {
    SCOPED_TRACE(variant);
    CountingCallback cb;
    {
      PtzSession s(2, "CM-104");
      ASSERT_TRUE(s.ok);
      sim::ScriptedAnswer hang;
      hang.fault = sim::Fault::kNoAnswer;
      s.device.device().SetAnswer("/cgi-bin/camctrl", hang);
      for (int i = 0; i < 4; ++i) EXPECT_EQ(s.kivara.CamOperation({1, 2, 0}, 1, &cb), 0);
      ASSERT_TRUE(s.device.device().WaitForRequests(4, 5000));
      const auto start = std::chrono::steady_clock::now();
      if (variant == 0) {
        // From several application threads at once.
        std::vector<std::thread> threads;
        for (int i = 0; i < 3; ++i) threads.emplace_back([&] { EXPECT_EQ(s.kivara.StopConnection(), 0); });
        for (auto& t : threads) t.join();
      } else if (variant == 1) {
        EXPECT_EQ(s.kivara.Logout(), 0);
      }
      // variant 2: destroyed with the operations running.
      if (variant != 2) {
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
        EXPECT_EQ(cb.calls, 4);
      }
    }
    EXPECT_EQ(cb.calls, 4);
  }
}

}  // namespace
}  // namespace tarn::testing
