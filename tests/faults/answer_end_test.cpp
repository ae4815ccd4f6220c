// Every reader of device answers ends the answer at its first NUL byte: a
// NUL in front leaves nothing to read, and what follows a NUL inside the
// answer is not read, even where it would change the reading.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "camera/aux_status.h"
#include "camera/port_forward_answer.h"
#include "camera/position_answer.h"
#include "camera/time_zone_answer.h"
#include "identity/identification.h"
#include "identity/info_page.h"
#include "identity/login_answer.h"
#include "identity/status_text.h"
#include "info/info_pages.h"
#include "info/log_answer.h"
#include "search/result_page.h"
#include "status/status_value.h"

namespace tarn {
namespace {

// Wraps each reader of device answers in a function that turns its result into one string, so that
// two tests can check them all by comparing strings. The table in Readers() pairs every wrapper
// with a sample answer and a tail, and the tests place NUL bytes in front of the answer or between
// the two parts. A wrapper must include something that its tail changes; otherwise a reader that
// ignores the NUL would look the same as one that stops there. Both tests therefore assert first
// that the text makes a difference.
struct Reader {
  const char* name;
  // Reads an answer and sums up what the reader made of it.
  std::function<std::string(const std::string& answer)> read;
  std::string answer;  // a correct answer
  std::string tail;    // text that reads differently when appended to it
};

// Built from a count and a character, because a string made from the literal "\0" would stop at
// the NUL and be empty.
std::string Nul() { return std::string(1, '\0'); }

std::string SearchStateOf(const std::string& answer) {
  switch (ReadSearchState(answer)) {
    case SearchState::kFinished:
      return "finished";
    case SearchState::kRunning:
      return "running";
    case SearchState::kUnknown:
      return "unknown";
  }
  // Reached only by a value that is none of the three enumerators.
  return "?";
}

std::string ResultPageOf(const std::string& answer) {
  const ResultPage page = ParseResultPage(answer, 0, 0);
  std::string out = std::to_string(page.detail) + "/" + std::to_string(page.total) + "/";
  // Each item adds its start time, so the second ITEM_DATA line in the tail shows up as one more
  // entry.
  for (const KivaraSearchResultEx& item : page.items) out += std::string(item.szStartTime) + ";";
  return out;
}

std::string PortOf(const std::string& answer) {
  const PortForwardAnswer a = ParsePortForwardAnswer(answer, 1);
  return std::to_string(a.detail) + "/" + std::to_string(a.port);
}

std::string CameraZoneOf(const std::string& answer) {
  // Zeroed so that the summary has defined values even if the parser writes nothing.
  KivaraTimezoneInfo info{};
  const uint32_t detail = ParseCameraTimeZone(answer, &info);
  return std::to_string(detail) + "/" + std::to_string(info.lTimeZone) + "/" + std::to_string(info.lSummerTime);
}

std::string SummerModeOf(const std::string& answer) {
  const std::optional<int32_t> mode = ParseRecorderSummerMode(answer);
  // The word "none" keeps a missing mode apart from a mode of 0.
  return mode ? std::to_string(*mode) : "none";
}

// The sample answer holds only the date; the hour and minute are in the tail.
std::string ClockOf(const std::string& answer) {
  const std::optional<int64_t> now = ParseDeviceClock(answer);
  return now ? std::to_string(*now) : "none";
}

std::string PairsOf(const std::string& answer) {
  InfoPairs pairs;
  // The return value goes in front of the pairs, so two readings that both leave no pairs still
  // differ if their results do.
  std::string out = std::to_string(ReadInfoPairs(answer, PairsStart::kAtSecondLine, &pairs)) + ":";
  for (const auto& [key, value] : pairs) out += key + "=" + value + ";";
  return out;
}

// Tilt and focus are left out of the summary; the tail's ZOOM=100 can show through the zoom or the
// detail.
std::string PositionOf(const std::string& answer) {
  const PositionAnswer p = ParsePositionAnswer(answer);
  return std::to_string(p.detail) + "/" + std::to_string(p.pan) + "/" + std::to_string(p.zoom);
}

// The cast is needed because std::to_string does not take a scoped enumeration.
std::string AuxOf(const std::string& answer) { return std::to_string(static_cast<int>(ClassifyAuxStatus(answer))); }

std::string IdentityOf(const std::string& answer) {
  DeviceIdentity id;
  const IdentificationResult r = IdentifyFromPage(answer, 1, id);
  // The version is not part of the summary, so of the tail's two values only the model name can
  // appear in it directly.
  return std::to_string(r.detail) + "/" + id.mac_address + "/" + id.model_name;
}

std::string StatusTextOf(const std::string& answer) {
  // Pointer and length cover the whole string, including what follows a NUL, so stopping there is
  // left to the parser.
  const StatusText t = ParseStatusText(answer.data(), answer.size());
  return std::to_string(t.detail) + "/" + std::to_string(t.has_system_control_address) + "/" + t.system_control_address;
}

std::string LoginOf(const std::string& answer) {
  const LoginAnswer a = ExamineFirstLoginAnswer(answer);
  return std::to_string(static_cast<int>(a.outcome)) + "/" + std::to_string(a.detail) + "/" + a.value;
}

std::string LogOf(const std::string& answer) {
  // There is room for two records because the sample has one entry line and the tail a second;
  // with room for one, the tail could not raise the filled count.
  KivaraLogInfo records[2] = {};
  const LogReadResult r = ReadLogAnswer(answer, 1, LogKind::kAccess, records, 2);
  return std::to_string(r.detail) + "/" + std::to_string(r.filled);
}

std::string StatusValueOf(const std::string& answer) {
  // The sample holds only ALARMSRC; the key asked for here comes with the tail.
  const StatusValue v = FindStatusValue(answer, "ALARMIND", StatusSeparator::kColon);
  return std::to_string(v.detail) + "/" + std::string(v.value);
}

std::string ChannelTitleOf(const std::string& answer) {
  // Zeroed so that it can be appended as an empty C string when no title is written.
  char title[kCamTitleSize] = {};
  const ChannelRead r = ReadChannelTitle(answer, 1, title);
  return std::to_string(r.detail) + "/" + title;
}

std::string SettingsOf(const std::string& answer) {
  InfoPairs pairs;
  std::string out = std::to_string(ReadSettingsPage(answer, &pairs)) + ":";
  for (const auto& [key, value] : pairs) out += key + "=" + value + ";";
  return out;
}

std::string StatusPageOf(const std::string& answer) {
  InfoPairs pairs;
  std::string out = std::to_string(ReadStatusPage(answer, &pairs)) + ":";
  for (const auto& [key, value] : pairs) out += key + "=" + value + ";";
  return out;
}

const std::vector<Reader>& Readers() {
  // Built once, on the first call, and shared by both tests.
  static const std::vector<Reader> readers = {
      {"search state", SearchStateOf, "STATUS:1\r\n", "STATUS:0\r\n"},
      {"result page", ResultPageOf, "MAX_ITEM_NO:2\r\nITEM_DATA=1,090315080559,1,MANUAL,0,0,4\r\n",
       "ITEM_DATA=2,090316080559,1,MANUAL,0,0,4\r\n"},
      {"port forwarding", PortOf, "PORTFWSWITCH=1\r\n", "PORTFW001=8081\r\n"},
      {"camera time zone", CameraZoneOf, "STIME=\"1\"\r\n", "TIMEZONE=\"12\"\r\n"},
      {"recorder summer mode", SummerModeOf, "TMZ=12\r\n", "S_TIME=2\r\n"},
      {"recorder clock", ClockOf, "YY=26\r\nMM=12\r\nDD=23\r\n", "HH=14\r\nMM=05\r\n"},
      {"information pairs", PairsOf, "<HTML>\r\nNAME=gate\r\n", "MAC=00-11\r\n"},
      {"position", PositionOf, "PAN=1200&TILT=-45&", "ZOOM=100&FOCUS=500&"},
      {"auxiliary output", AuxOf, "MODEL=KV-CM-104\r\n", "sAUX=open\r\n"},
      {"identification", IdentityOf, "<NOBR>MAC= 00:80:45:12:34:56</NOBR><BR>\r\n",
       "<NOBR>VERSION= 2.10<BR>\r\n<NOBR>MODEL CBT-1603</NOBR>\r\n"},
      {"status text", StatusTextOf, "ALARMIND:0\r\n", "SYSPSDADDR:1234\r\n"},
      {"login answer", LoginOf, "<HTML>\r\n", "<A HREF=\"/cgi-bin/main.cgi?UID=UID0001&TEMP=1\">next</A>\r\n"},
      {"log", LogOf, "_LOG_NO:2\r\n\"2\",\"2026/12/23 11:06:07\",\"1\",\"USER LOGIN\",\"+00:00\"<BR>\r\n",
       "\"1\",\"2026/11/30 08:00:12\",\"1\",\"USER LOGIN\",\"+00:00\"<BR>\r\n"},
      {"status value", StatusValueOf, "ALARMSRC:3\r\n", "ALARMIND:1\r\n"},
      {"channel entry", ChannelTitleOf, "CAM_MODEL_01CH=CM-104\r\n", "CAM_TITLE_01CH=Gate 1\r\n"},
      {"settings page", SettingsOf, "SETDATA\r\nCAM_NAME=\"x\"\r\n", "TIMEZONE=\"12\"\r\n"},
      {"status page", StatusPageOf, "\r\nHH=17\r\nMM=05\r\n", "SS=09\r\n"},
  };
  return readers;
}

TEST(AnswerEndTest, TextAfterANulIsNotRead) {
  for (const Reader& r : Readers()) {
    SCOPED_TRACE(r.name);
    // The reading of the plain answer is the reference that both NUL variants must match.
    const std::string alone = r.read(r.answer);
    // The tail is one that matters to the reader when it is read.
    ASSERT_NE(r.read(r.answer + r.tail), alone);
    EXPECT_EQ(r.read(r.answer + Nul() + r.tail), alone);
    // Two NULs in a row would expose a reader that steps over one and goes on with the text behind
    // it.
    EXPECT_EQ(r.read(r.answer + Nul() + Nul() + r.tail), alone);
  }
}

// (Compared with a text that holds nothing the reader looks for: some
// readers tell an empty body from one without their keys.)
TEST(AnswerEndTest, ANulInFrontLeavesNothingToRead) {
  for (const Reader& r : Readers()) {
    SCOPED_TRACE(r.name);
    const std::string nothing = r.read("-");
    // If the full text already read as nothing, the comparison below would hold even for a reader
    // that ignores the NUL. A failure here returns from the test, so the readers after it are not
    // checked.
    ASSERT_NE(r.read(r.answer + r.tail), nothing);
    EXPECT_EQ(r.read(Nul() + r.answer + r.tail), nothing);
  }
}

}  // namespace
}  // namespace tarn
