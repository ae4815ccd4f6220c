// GetDeviceCurrentInfo and GetInfoString through the public API: the pages
// of each family in order, what the store keeps, the lookup's checks and
// size rule, the pages that end a refresh, the debug dump, and a store read
// while another thread refreshes or stops the session.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "kivara/kivara.h"
#include "sim/sim_device.h"
#include "support/kivara_test_util.h"
#include "support/scripted_recorder.h"

namespace tarn::testing {
namespace {

constexpr long kNotLoggedIn = -32139601;
constexpr long kNoCurrentInfo = -32140643;
constexpr long kNoSuchKey = -32140644;

const char kExtendedInfo[] = "<HTML>\r\nUNIT_MODEL=CBT-6407\r\nTMZ=13\r\nTMZ=99\r\n</HTML>\r\n";
const char kSettings[] = "SETDATA\r\nCAM_NAME=\"Lobby\"\r\nPREPOSINAME=\"\"Gate\",\"Hall\",\"Yard\"\"\r\n";

// Two digits, ":", two digits, ":", two digits.
bool IsClockText(const std::string& text) {
  if (text.size() != 8) return false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const bool colon = i == 2 || i == 5;
    if (colon ? text[i] != ':' : (text[i] < '0' || text[i] > '9')) return false;
  }
  return true;
}

struct LoggedIn {
  LoggedIn(long type, const char* model) : device(type, model) {
    device.device().SetAnswer("/cgi-bin/as_getinfo.cgi", ScriptedPage(200, kExtendedInfo));
    device.device().SetAnswer("/cgi-bin/setdata", ScriptedPage(200, kSettings));
    kivara.SetParameter(device.Params());
    ok = kivara.Login() == 0;
    device.device().ClearRequests();
  }
  // The value of key, or "<code>" when the lookup fails.
  std::string Value(const char* key, long size = 256) {
    std::vector<char> buffer(static_cast<std::size_t>(size > 0 ? size : 1), 'x');
    if (kivara.GetInfoString(key, buffer.data(), size) != 0)
      return "<" + std::to_string(LastErrorOf(kivara).code) + ">";
    return std::string(buffer.data());
  }
  // The requests of the refresh: the status thread's own polls left out.
  std::vector<std::string> RefreshRequests() const {
    std::vector<std::string> out;
    for (const std::string& target : device.Targets()) {
      if (target.find("sdk_status.html") == std::string::npos) out.push_back(MaskTimes(target));
    }
    return out;
  }
  ScriptedRecorder device;
  CKivara kivara;
  bool ok = false;
};

TEST(CurrentInfoTest, RecorderReadsItsThreePagesInOrder) {
  LoggedIn s(1, "CBT-6407");
  ASSERT_TRUE(s.ok) << LastErrorOf(s.kivara).text;
  ASSERT_EQ(s.kivara.GetDeviceCurrentInfo(), 0) << LastErrorOf(s.kivara).text;
  EXPECT_EQ(s.RefreshRequests(), (std::vector<std::string>{
                                     "/cgi-bin/getinfo.cgi?TEMP=N",
                                     "/cgi-bin/status.cgi?UID=UID0001&HTML=as_status.html&TEMP=N",
                                     "/cgi-bin/as_getinfo.cgi?FILE=1&TEMP=N",
                                 }));
  KivaraDeviceInfo identity{};
  ASSERT_EQ(s.kivara.GetDeviceInfo(&identity), 0);
  struct Case {
    const char* key;
    std::string value;
  } cases[] = {
      {"MAC", "00:80:45:12:34:56"},
      {"VERSION", "2.10"},
      {"NAME", identity.ModelName},
      {"CUR_TIME", "17:05:09"},                        // HH, the MM after it, SS
      {"HH", "<" + std::to_string(kNoSuchKey) + ">"},  // the clock's parts are not kept
      {"SS", "<" + std::to_string(kNoSuchKey) + ">"},
      {"MM", "12"},                                    // the month: the first MM of the page
      {"YY", "<" + std::to_string(kNoSuchKey) + ">"},  // on the first line, which is not read
      {"DD", "22"},
      {"REC_16CH", "0"},
      {"UNIT_MODEL", "CBT-6407"},
      {"TMZ", "13"},  // a key written twice keeps its first value
      {"tmz", "<" + std::to_string(kNoSuchKey) + ">"},
  };
  for (const Case& c : cases) EXPECT_EQ(s.Value(c.key), c.value) << c.key;
}

TEST(CurrentInfoTest, CameraReadsItsInformationAndSettings) {
  LoggedIn s(2, "CM-104");
  ASSERT_TRUE(s.ok) << LastErrorOf(s.kivara).text;
  ASSERT_EQ(s.kivara.GetDeviceCurrentInfo(), 0) << LastErrorOf(s.kivara).text;
  EXPECT_EQ(s.RefreshRequests(), (std::vector<std::string>{"/cgi-bin/getinfo?FILE=1&page=N", "/cgi-bin/setdata"}));
  EXPECT_EQ(s.Value("MODEL"), "KV-CM-104");
  EXPECT_EQ(s.Value("ratio"), "4_3");
  EXPECT_EQ(s.Value("CAM_NAME"), "Lobby");
  EXPECT_EQ(s.Value("PREPOSINAME_01"), "Gate");
  EXPECT_EQ(s.Value("PREPOSINAME_02"), "Hall");
  EXPECT_EQ(s.Value("PREPOSINAME_03"), "Yard");
  EXPECT_EQ(s.Value("PREPOSINAME_04"), "<" + std::to_string(kNoSuchKey) + ">");
  EXPECT_EQ(s.Value("PREPOSINAME"), "<" + std::to_string(kNoSuchKey) + ">");
}

// The simulated camera's own preset names, through kivara-sim's pages.
TEST(CurrentInfoTest, SimulatedDevicesOfEveryFamily) {
  struct Case {
    sim::Family family;
    long type;
    const char* key;
    std::string value;
  } cases[] = {
      {sim::Family::kCamera, 2, "PREPOSINAME_03", "Yard"}, {sim::Family::kCamera, 2, "TIMEZONE", "25"},
      {sim::Family::kEncoder, 3, "TIMEZONE", "25"},        {sim::Family::kBrisk, 0, "HDD_NUM", "2"},
      {sim::Family::kCobalt, 1, "CH_NUM", "16"},           {sim::Family::kFlint, 4, "OFF_M10", "--"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    sim::DeviceConfig config;
    config.family = c.family;
    sim::SimDevice device(config);
    CKivara kivara;
    KivaraNetworkParam params = DefaultParams(c.type, device.port());
    params.UserName = "admin";
    params.Password = "admin";
    ASSERT_EQ(kivara.SetParameter(params), 0);
    ASSERT_EQ(kivara.Login(), 0) << LastErrorOf(kivara).text;
    ASSERT_EQ(kivara.GetDeviceCurrentInfo(), 0) << LastErrorOf(kivara).text;
    char value[64] = {};
    ASSERT_EQ(kivara.GetInfoString(c.key, value, sizeof value), 0) << LastErrorOf(kivara).text;
    EXPECT_EQ(std::string(value), c.value);
    if (c.type != 2 && c.type != 3) {
      ASSERT_EQ(kivara.GetInfoString("CUR_TIME", value, sizeof value), 0);
      EXPECT_TRUE(IsClockText(value)) << value;
    }
    EXPECT_EQ(kivara.Logout(), 0);
  }
}

TEST(CurrentInfoTest, LookupChecksInOrderAndTheSizeRule) {
  LoggedIn s(2, "CM-104");
  ASSERT_TRUE(s.ok);
  const std::string twenty(20, 't');
  s.device.device().SetAnswer("/cgi-bin/setdata", ScriptedPage(200, "SETDATA\r\nTWENTY=\"" + twenty + "\"\r\n"));

  // Before any refresh the store is empty, whatever the arguments.
  char buffer[32];
  std::memset(buffer, 'x', sizeof buffer);
  EXPECT_EQ(s.kivara.GetInfoString(nullptr, buffer, 8), -1);
  EXPECT_EQ(LastErrorOf(s.kivara).code, kNoCurrentInfo);
  EXPECT_NE(LastErrorOf(s.kivara).text.find("GetDevCurrentInfo"), std::string::npos) << LastErrorOf(s.kivara).text;
  EXPECT_EQ(std::string(buffer, 8), std::string(8, '\0'));  // cleared first
  EXPECT_EQ(buffer[8], 'x');                                // and no further

  ASSERT_EQ(s.kivara.GetDeviceCurrentInfo(), 0) << LastErrorOf(s.kivara).text;
  struct Case {
    const char* name;
    const char* key;
    bool with_buffer;
    long size;
    long code;
    std::string value;
  } cases[] = {
      {"fits with its terminator", "TWENTY", true, 21, 0, twenty},
      {"one byte short", "TWENTY", true, 20, -32140330, ""},
      {"null key", nullptr, true, 21, -32140310, ""},
      {"empty key", "", true, 21, -32140310, ""},
      {"null buffer", "TWENTY", false, 21, -32140320, ""},
      {"size 0", "TWENTY", true, 0, -32140330, ""},
      {"negative size", "TWENTY", true, -5, -32140330, ""},
      {"unknown key", "NOPE", true, 21, kNoSuchKey, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::memset(buffer, 'x', sizeof buffer);
    const long result = s.kivara.GetInfoString(c.key, c.with_buffer ? buffer : nullptr, c.size);
    if (c.code == 0) {
      ASSERT_EQ(result, 0) << LastErrorOf(s.kivara).text;
      EXPECT_EQ(std::string(buffer), c.value);
      continue;
    }
    EXPECT_EQ(result, -1);
    EXPECT_EQ(LastErrorOf(s.kivara).code, c.code);
    // A failed lookup leaves the buffer's first size bytes zero.
    for (long i = 0; c.with_buffer && i < c.size; ++i) {
      EXPECT_EQ(buffer[i], '\0') << i;
    }
    if (c.with_buffer && c.size >= 0) {
      EXPECT_EQ(buffer[c.size], 'x');
    }
  }
}

TEST(CurrentInfoTest, LongKeysAndValuesAreLeftOutWhole) {
  LoggedIn s(2, "CM-104");
  ASSERT_TRUE(s.ok);
  const std::string longest(255, 'k');
  const std::string too_long(256, 'k');
  const std::string page = "SETDATA\r\n" + longest + "=\"" + std::string(255, 'v') + "\"\r\n" + too_long +
                           "=\"short\"\r\nBIG=\"" + std::string(5000, 'v') + "\"\r\n" + "EDGE=\"" +
                           std::string(256, 'v') + "\"\r\nAFTER=\"1\"\r\n";
  s.device.device().SetAnswer("/cgi-bin/setdata", ScriptedPage(200, page));
  ASSERT_EQ(s.kivara.GetDeviceCurrentInfo(), 0) << LastErrorOf(s.kivara).text;
  EXPECT_EQ(s.Value(longest.c_str()), std::string(255, 'v'));
  EXPECT_EQ(s.Value(too_long.c_str()), "<" + std::to_string(kNoSuchKey) + ">");
  // Its first 255 characters name the key that is stored, yet a longer key
  // is not cut to it.
  EXPECT_EQ(s.Value((longest + "k").c_str()), "<" + std::to_string(kNoSuchKey) + ">");
  EXPECT_EQ(s.Value("BIG", 8000), "<" + std::to_string(kNoSuchKey) + ">");
  EXPECT_EQ(s.Value("EDGE", 8000), "<" + std::to_string(kNoSuchKey) + ">");
  EXPECT_EQ(s.Value("AFTER"), "1");
}

TEST(CurrentInfoTest, PagesThatEndTheRefresh) {
  struct Case {
    const char* name;
    long type;
    const char* path;
    sim::ScriptedAnswer answer;
    long result;
    long code;               // the last error afterwards
    const char* kept;        // a key stored before the failing page
    const char* not_stored;  // a key of the failing page or after it
  } cases[] = {
      // A device that withholds its settings has none: still a success.
      {"settings 401", 2, "/cgi-bin/setdata", ScriptedPage(401, "no"), 0, 0, "MODEL", "CAM_NAME"},
      {"settings 403", 3, "/cgi-bin/setdata", ScriptedPage(403, "no"), 0, 0, "MODEL", "CAM_NAME"},
      {"settings 404", 2, "/cgi-bin/setdata", ScriptedPage(404, "no"), -1, -32239706, "MODEL", "CAM_NAME"},
      {"settings empty", 2, "/cgi-bin/setdata", ScriptedPage(200, ""), -1, -32239639, "MODEL", "CAM_NAME"},
      {"settings without quotes", 2, "/cgi-bin/setdata", ScriptedPage(200, "SETDATA\r\nA=1\r\n"), -1, -31239999,
       "MODEL", "A"},
      {"information 403", 2, "/cgi-bin/getinfo", ScriptedPage(403, "no"), -1, -32239707, nullptr, "CAM_NAME"},
      {"status 403", 1, "/cgi-bin/status.cgi", ScriptedPage(403, "no"), -1, -32239707, "MAC", "UNIT_MODEL"},
      {"status without HH", 1, "/cgi-bin/status.cgi", ScriptedPage(200, "\r\nMM=01\r\nSS=02\r\n"), -1, -31239999, "MAC",
       "UNIT_MODEL"},
      // The pairs read before the malformed part stay.
      {"extended information cut", 4, "/cgi-bin/as_getinfo.cgi", ScriptedPage(200, "<HTML>\r\nFIRST=1\r\nSECOND=2"), -1,
       -31239999, "FIRST", "SECOND"},
      {"extended information 404", 0, "/cgi-bin/as_getinfo.cgi", ScriptedPage(404, "no"), -1, -32239706, "CUR_TIME",
       "UNIT_MODEL"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const char* models[] = {"BRK-1650", "CBT-6407", "CM-104", "EN-202", "FLT-1610"};
    LoggedIn s(c.type, models[c.type]);
    ASSERT_TRUE(s.ok) << LastErrorOf(s.kivara).text;
    if (std::string(c.path) == "/cgi-bin/status.cgi") {
      s.device.Change([&](ScriptedRecorder::Pages& p) {
        p.as_status = c.answer.body;
        p.as_status_status = c.answer.status;
      });
    } else if (std::string(c.path) == "/cgi-bin/getinfo") {
      s.device.Change([&](ScriptedRecorder::Pages& p) { p.getinfo_status = c.answer.status; });
    } else {
      s.device.device().SetAnswer(c.path, c.answer);
    }
    RecordingListener errors;
    s.kivara.SetOnErrorListener(&errors);
    EXPECT_EQ(s.kivara.GetDeviceCurrentInfo(), c.result);
    EXPECT_EQ(LastErrorOf(s.kivara).code, c.code);
    EXPECT_EQ(errors.CallsOf("error").size(), c.code == 0 ? 0u : 1u);
    if (c.kept != nullptr) {
      EXPECT_NE(s.Value(c.kept).front(), '<') << c.kept;
      EXPECT_EQ(s.Value(c.not_stored), "<" + std::to_string(kNoSuchKey) + ">");
    }
  }
}

// A failed identification is recorded but does not end the refresh: the
// identity keys hold the identification the session had.
TEST(CurrentInfoTest, FailedIdentificationIsRecordedAndTheRefreshGoesOn) {
  LoggedIn s(1, "CBT-6407");
  ASSERT_TRUE(s.ok);
  s.device.Change([](ScriptedRecorder::Pages& p) { p.getinfo_status = 500; });
  RecordingListener errors;
  s.kivara.SetOnErrorListener(&errors);
  EXPECT_EQ(s.kivara.GetDeviceCurrentInfo(), 0);
  ASSERT_EQ(errors.CallsOf("error").size(), 1u);
  EXPECT_EQ(errors.CallsOf("error")[0].a, -32239708);
  EXPECT_EQ(s.Value("MAC"), "00:80:45:12:34:56");
  EXPECT_EQ(s.Value("TMZ"), "13");
}

TEST(CurrentInfoTest, StateAndEmptyingOfTheStore) {
  CKivara idle;
  EXPECT_EQ(idle.GetDeviceCurrentInfo(), -1);
  EXPECT_EQ(LastErrorOf(idle).code, kNotLoggedIn);

  LoggedIn s(0, "BRK-1650");
  ASSERT_TRUE(s.ok);
  ASSERT_EQ(s.kivara.GetDeviceCurrentInfo(), 0);
  ASSERT_EQ(s.Value("TMZ"), "13");
  ASSERT_EQ(s.kivara.Logout(), 0);
  EXPECT_EQ(s.Value("TMZ"), "<" + std::to_string(kNoCurrentInfo) + ">");
  EXPECT_EQ(s.kivara.GetDeviceCurrentInfo(), -1);
  EXPECT_EQ(LastErrorOf(s.kivara).code, kNotLoggedIn);

  ASSERT_EQ(s.kivara.Login(), 0);
  ASSERT_EQ(s.kivara.GetDeviceCurrentInfo(), 0);
  ASSERT_EQ(s.kivara.StopConnection(), 0);
  EXPECT_EQ(s.Value("TMZ"), "<" + std::to_string(kNoCurrentInfo) + ">");

  // A new refresh starts from an empty store.
  ASSERT_EQ(s.kivara.Login(), 0);
  ASSERT_EQ(s.kivara.GetDeviceCurrentInfo(), 0);
  s.device.device().SetAnswer("/cgi-bin/as_getinfo.cgi", ScriptedPage(200, "<HTML>\r\nOTHER=1\r\n"));
  ASSERT_EQ(s.kivara.GetDeviceCurrentInfo(), 0);
  EXPECT_EQ(s.Value("TMZ"), "<" + std::to_string(kNoSuchKey) + ">");
  EXPECT_EQ(s.Value("OTHER"), "1");
}

struct TraceCapture {
  static void Sink(const char* text, void* context) {
    auto* self = static_cast<TraceCapture*>(context);
    std::lock_guard<std::mutex> lock(self->mu);
    self->texts.push_back(text);
  }
  std::mutex mu;
  std::vector<std::string> texts;
};

TEST(CurrentInfoTest, DebugAllKeyWritesTheStoreWithoutSecrets) {
  LoggedIn s(2, "CM-104");
  ASSERT_TRUE(s.ok);
  s.device.device().SetAnswer(
      "/cgi-bin/setdata",
      ScriptedPage(200, "SETDATA\r\nZ_LAST=\"z\"\r\nADMIN_PASSWORD=\"hunter2\"\r\nuser_pwd=\"s3cr3t\"\r\n"));
  ASSERT_EQ(s.kivara.GetDeviceCurrentInfo(), 0);
  TraceCapture capture;
  CKivara::SetTraceSink(&TraceCapture::Sink, &capture);
  EXPECT_EQ(s.Value("DebugAllKey", 11), "<-32140330>");
  const std::size_t after_refused = capture.texts.size();
  EXPECT_EQ(s.Value("DebugAllKey", 12), "DebugOutput");
  CKivara::SetTraceSink(nullptr, nullptr);

  for (std::size_t i = 0; i < after_refused; ++i) {
    EXPECT_EQ(capture.texts[i].find(" = "), std::string::npos);  // a refused dump writes nothing
  }
  std::string dump;
  for (const std::string& text : capture.texts) {
    if (text.find(" = ") != std::string::npos) dump += text;  // request lines left out
  }
  EXPECT_EQ(dump,
            "ADMIN_PASSWORD = ***\n"
            "MAC = 00:80:45:aa:bb:cc\n"
            "MODEL = KV-CM-104\n"
            "VERSION = 1.05\n"
            "Z_LAST = z\n"
            "ratio = 4_3\n"
            "user_pwd = ***\n");
  // The application itself may still read the values.
  EXPECT_EQ(s.Value("ADMIN_PASSWORD"), "hunter2");
}

// A stop while a page is on its way cancels the request: the refresh ends at
// once, and the store stays empty.
TEST(CurrentInfoTest, StopDuringARefreshCancelsItAndLeavesTheStoreEmpty) {
  LoggedIn s(1, "CBT-6407");
  ASSERT_TRUE(s.ok);
  sim::ScriptedAnswer held = ScriptedPage(200, kExtendedInfo);
  held.fault = sim::Fault::kNoAnswer;
  s.device.device().SetAnswer("/cgi-bin/as_getinfo.cgi", held);
  std::atomic<long> result{1};
  std::thread refresh([&] { result = s.kivara.GetDeviceCurrentInfo(); });
  for (int i = 0; i < 500 && s.device.TargetsOf("/cgi-bin/as_getinfo.cgi").empty(); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ASSERT_FALSE(s.device.TargetsOf("/cgi-bin/as_getinfo.cgi").empty());
  const auto stop_at = std::chrono::steady_clock::now();
  EXPECT_EQ(s.kivara.StopConnection(), 0);
  refresh.join();
  EXPECT_LT(std::chrono::steady_clock::now() - stop_at, std::chrono::seconds(3));
  EXPECT_EQ(result.load(), -1);
  EXPECT_EQ(s.Value("CUR_TIME"), "<" + std::to_string(kNoCurrentInfo) + ">");
}

// Lookups on one thread while another refreshes again and again, then stops
// the session: every lookup sees a whole store or an empty one.
TEST(CurrentInfoTest, LookupsWhileAnotherThreadRefreshesAndStops) {
  LoggedIn s(3, "EN-202");
  ASSERT_TRUE(s.ok);
  ASSERT_EQ(s.kivara.GetDeviceCurrentInfo(), 0);
  std::atomic<bool> done{false};
  std::atomic<int> seen{0};
  std::atomic<int> half_filled{0};
  // Every lookup finds the whole store (the key of the last page with its
  // value) or an empty one (643), never a store with only some pages in it
  // (644 for a key that is there once the refresh is done).
  std::thread reader([&] {
    char value[64];
    while (!done) {
      if (s.kivara.GetInfoString("CAM_NAME", value, sizeof value) == 0) {
        EXPECT_STREQ(value, "Lobby");
        ++seen;
      } else if (LastErrorOf(s.kivara).code != kNoCurrentInfo) {
        ++half_filled;
      }
    }
  });
  // Each refresh begins once the reader has found the whole store again.
  auto wait_for_reader = [&](int count) {
    for (int i = 0; i < 1000 && seen.load() < count; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return seen.load();
  };
  for (int i = 0; i < 20; ++i) {
    const int before = wait_for_reader(seen.load() + 1);
    EXPECT_EQ(s.kivara.GetDeviceCurrentInfo(), 0) << LastErrorOf(s.kivara).text;
    EXPECT_GT(before, 0);
  }
  wait_for_reader(seen.load() + 1);
  EXPECT_EQ(s.kivara.StopConnection(), 0);
  done = true;
  reader.join();
  EXPECT_EQ(half_filled, 0);
  EXPECT_EQ(s.Value("CAM_NAME"), "<" + std::to_string(kNoCurrentInfo) + ">");
}

}  // namespace
}  // namespace tarn::testing
