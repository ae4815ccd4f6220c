// The camera model behind each channel of a Cobalt recorder, learnt at login.
#include <gtest/gtest.h>

#include <string>

#include "session/device_session.h"
#include "support/kivara_test_util.h"
#include "support/scripted_recorder.h"

namespace tarn::testing {
namespace {

TEST(ChannelModelsTest, LearntFromTheHdrinfoPageAtLogin) {
  ScriptedRecorder device(1, "CBT-1604");  // 16 channels
  std::string page;
  const char* models[] = {"CM-10x", "--", "", "CM-104", "CM-101", "CM-109*", "EN-203", "CM-10x2"};
  for (int ch = 1; ch <= 8; ++ch) {
    page += "CAM_MODEL_0" + std::to_string(ch) + "CH=" + models[ch - 1] + "\r\n";
  }
  device.Change([&](auto& p) { p.hdrinfo = page; });
  DeviceSession session;
  RecordingListener listener;
  session.SetOnErrorListener(&listener);
  ASSERT_EQ(session.SetParameter(device.Params()), 0);
  ASSERT_EQ(session.Login(), 0);
  const IdentityFields fields = session.core().Identity();
  EXPECT_EQ(fields.channel_count, 16);
  const int32_t expected[] = {0, 101, 998, 999, 104, 999, 109, 203, 101};
  for (int ch = 1; ch <= 8; ++ch) EXPECT_EQ(fields.channel_model_id[ch], expected[ch]) << ch;
  // Channels 9 to 16 have no entry: each was reported, and the login still
  // succeeded with the last error cleared.
  for (int ch = 9; ch <= 16; ++ch) EXPECT_EQ(fields.channel_model_id[ch], 999) << ch;
  EXPECT_EQ(listener.CallsOf("error").size(), 8u);
  EXPECT_EQ(listener.CallsOf("error")[0].a, -32222709);
  EXPECT_EQ(session.core().LastError(), 0);
  session.Logout();
}

TEST(ChannelModelsTest, UnreadablePageLeavesTheModelsAsTheyWere) {
  ScriptedRecorder device(1, "CBT-1604");
  device.Change([](auto& p) { p.hdrinfo = ""; });
  DeviceSession session;
  ASSERT_EQ(session.SetParameter(device.Params()), 0);
  ASSERT_EQ(session.Login(), 0);
  EXPECT_EQ(session.core().Identity().channel_model_id[1], 0);
  EXPECT_EQ(session.core().LastError(), 0);
  session.Logout();
}

}  // namespace
}  // namespace tarn::testing
