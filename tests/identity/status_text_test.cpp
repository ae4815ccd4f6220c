#include "identity/status_text.h"

#include <gtest/gtest.h>

#include <string>

namespace tarn {
namespace {

StatusText Parse(const std::string& body) { return ParseStatusText(body.data(), body.size()); }

TEST(StatusText, ReadsEntriesLineByLine) {
  const StatusText s = Parse(
      "PLAYSTATUS: 3\r\n"
      "SYSPSDADDR:1234\r\n"
      "PLAYSPEED:-2x\r\n"
      "ALARMIND:\r\n"
      "\n"
      "SYSPSDADDR:5678\r\n"
      "done\r\n");
  EXPECT_EQ(s.detail, 0);
  ASSERT_TRUE(s.has_system_control_address);
  EXPECT_STREQ(s.system_control_address, "05678");  // the last line wins
  EXPECT_EQ(s.play_status, 3);
  EXPECT_EQ(s.play_speed, -2);
  EXPECT_EQ(s.alarm_indication, 0);
}

TEST(StatusText, Outcomes) {
  struct Case {
    std::string body;
    int detail;
    ErrorStage stage;
    const char* address;  // null: no address line seen
  };
  const Case cases[] = {
      {"", 639, {2, 2}, nullptr},
      {"no line feed at all", 0, {}, nullptr},
      // Text after the last LF is not examined.
      {"SYSPSDADDR:1\r\nFORCED LOGOUT", 0, {}, "01"},
      {"SYSPSDADDR:1\r\nSYSPSDADDR:2", 0, {}, "01"},
      {"x\r\n<a href=start.cgi?UID=-1>\r\nSYSPSDADDR:9\r\n", 605, {1, 1}, nullptr},
      // Values read before the lost-session line are kept.
      {"SYSPSDADDR:7\r\nFORCED LOGOUT\r\nSYSPSDADDR:8\r\n", 605, {1, 1}, "07"},
      // A line with LF only loses its last character.
      {"SYSPSDADDR:42\n", 0, {}, "04"},
      // The marker's last character is the dropped one.
      {"FORCED LOGOUT\n", 0, {}, nullptr},
      {"FORCED LOGOUT.\n", 605, {1, 1}, nullptr},
      // Empty lines stay empty.
      {"\n\n\nSYSPSDADDR:\r\n", 0, {}, "0"},
      // A NUL byte ends the text.
      {std::string("SYSPSDADDR:1\r\n\0FORCED LOGOUT\r\n", 31), 0, {}, "01"},
      {std::string("\0", 1), 0, {}, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.body);
    const StatusText s = Parse(c.body);
    EXPECT_EQ(s.detail, c.detail);
    EXPECT_EQ(s.stage, c.stage);
    EXPECT_EQ(s.has_system_control_address, c.address != nullptr);
    if (c.address != nullptr) {
      EXPECT_STREQ(s.system_control_address, c.address);
    }
  }
  EXPECT_EQ(ParseStatusText(nullptr, 0).detail, 639);
}

TEST(StatusText, LongLinesAndValuesAreCut) {
  // Address: "0" + 62 characters fill the 64-byte field.
  const StatusText a = Parse("SYSPSDADDR:" + std::string(100, 'a') + "\r\n");
  EXPECT_EQ(std::string(a.system_control_address), "0" + std::string(62, 'a'));

  // Only the first 199 characters of a line are examined.
  const StatusText b = Parse(std::string(188, ' ') + "FORCED LOGOUT\r\n");  // ends at 201
  EXPECT_EQ(b.detail, 0);
  const StatusText c = Parse(std::string(186, ' ') + "FORCED LOGOUT\r\n");
  EXPECT_EQ(c.detail, 605);

  // An integer value is read from its first 63 characters.
  const StatusText d = Parse("PLAYSPEED:" + std::string(62, '0') + "12\r\n");
  EXPECT_EQ(d.play_speed, 1);
  const StatusText e = Parse("ALARMIND:99999999999999\r\n");
  EXPECT_EQ(e.alarm_indication, INT32_MAX);
}

}  // namespace
}  // namespace tarn
