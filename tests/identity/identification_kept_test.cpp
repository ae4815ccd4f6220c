// A GetDeviceInfo that fails or is still running never clears the session's
// identification: a per-channel RecControl on a recorder that records per
// channel stays a per-channel command meanwhile.
#include <gtest/gtest.h>

#include <future>
#include <ostream>
#include <string>

#include "kivara/kivara.h"
#include "support/kivara_test_util.h"
#include "support/scripted_recorder.h"

namespace tarn::testing {
namespace {

struct Row {
  const char* name;
  sim::ScriptedAnswer info_answer;  // the information page while GetDeviceInfo runs
  long want;                        // what GetDeviceInfo returns
};

void PrintTo(const Row& row, std::ostream* out) { *out << row.name; }

class IdentificationKeptTest : public ::testing::TestWithParam<Row> {};

TEST_P(IdentificationKeptTest, RecControlStaysPerChannel) {
  const Row& row = GetParam();
  ScriptedRecorder device(1, "CBT-6407");  // records per channel
  CKivara kivara;
  ASSERT_EQ(kivara.SetParameter(device.Params()), 0);
  ASSERT_EQ(kivara.Login(), 0) << LastErrorOf(kivara).text;
  KivaraDeviceInfo before = {};
  ASSERT_EQ(kivara.GetDeviceInfo(&before), 0);

  device.device().SetAnswer("/cgi-bin/getinfo.cgi", row.info_answer);
  const std::size_t sent = device.Targets().size();
  auto info = std::async(std::launch::async, [&] {
    KivaraDeviceInfo out = {};
    return kivara.GetDeviceInfo(&out);
  });
  ASSERT_TRUE(device.device().WaitForRequests(sent + 1, 5000));  // the information request is under way
  ASSERT_EQ(kivara.RecControl(KivaraRecCtlInfo{2, 1}, 0, nullptr), 0) << LastErrorOf(kivara).text;
  EXPECT_EQ(info.get(), row.want);
  ASSERT_EQ(kivara.RecControl(KivaraRecCtlInfo{3, 0}, 0, nullptr), 0);

  const auto rec = device.TargetsOf("/cgi-bin/rec.cgi");
  ASSERT_EQ(rec.size(), 2u);
  EXPECT_EQ(MaskTimes(rec[0]), "/cgi-bin/rec.cgi?UID=UID0001&REC=ON&CAM=2&HTML=redirect.html&TEMP=N");
  EXPECT_EQ(MaskTimes(rec[1]), "/cgi-bin/rec.cgi?UID=UID0001&REC=OFF&CAM=3&HTML=redirect.html&TEMP=N");
  // The identification the application reads is the previous one.
  device.device().SetAnswer("/cgi-bin/getinfo.cgi", ScriptedPage(500, "x"));
  KivaraDeviceInfo after = {};
  EXPECT_EQ(kivara.GetDeviceInfo(&after), -1);
  EXPECT_STREQ(after.ModelName, "");  // a failed call fills nothing
  EXPECT_EQ(kivara.Logout(), 0);
}

sim::ScriptedAnswer Slow(sim::ScriptedAnswer answer) {
  answer.fault = sim::Fault::kDelay;
  answer.delay_ms = 300;
  return answer;
}

INSTANTIATE_TEST_SUITE_P(
    InfoPages, IdentificationKeptTest,
    ::testing::Values(Row{"ServerError", Slow(ScriptedPage(500, "fault")), -1},
                      Row{"FamilyMismatch", Slow(ScriptedPage(200, RecorderInfoPage(1, "BRK-1650"))), -1},
                      Row{"NoModel", Slow(ScriptedPage(200, "<NOBR>MAC= 00:11</NOBR><BR>\r\n")), -1},
                      Row{"SlowButGood", Slow(ScriptedPage(200, RecorderInfoPage(1, "CBT-6407"))), 0}),
    [](const ::testing::TestParamInfo<Row>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tarn::testing
