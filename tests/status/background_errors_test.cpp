// Background threads report their failures through the error listener only:
// the application's last error changes only on the application's own calls.
#include <gtest/gtest.h>

#include <thread>

#include "kivara/kivara.h"
#include "support/kivara_test_util.h"
#include "support/scripted_recorder.h"

namespace tarn::testing {
namespace {

TEST(BackgroundErrorsTest, StatusThreadQueryFailureLeavesTheLastErrorAlone) {
  // A recorder whose channel information page cannot be read: the status
  // thread's connected-camera query fails on every poll.
  ScriptedRecorder device(1, "CBT-1603");
  CKivara kivara;
  RecordingListener listener;
  ASSERT_EQ(kivara.SetParameter(device.Params()), 0);
  ASSERT_EQ(kivara.Login(), 0) << LastErrorOf(kivara).text;
  // The application's own failure: a channel the recorder does not have.
  long status = 0;
  ASSERT_EQ(kivara.GetRecControlStatus(99, &status), -1);
  const LastError own = LastErrorOf(kivara);
  ASSERT_NE(own.code, 0);

  kivara.SetOnErrorListener(&listener);
  kivara.SetOnDeviceStatusListener(&listener);
  ASSERT_TRUE(listener.WaitFor("error", 2, 5000));
  for (const auto& call : listener.CallsOf("error")) {
    EXPECT_NE(call.thread, std::this_thread::get_id());
    EXPECT_EQ(-call.a / 1000 % 100, 22);  // GetConnectedCamInfo
  }
  const LastError after = LastErrorOf(kivara);
  EXPECT_EQ(after.code, own.code);
  EXPECT_EQ(after.text, own.text);
  EXPECT_EQ(kivara.Logout(), 0);
}

}  // namespace
}  // namespace tarn::testing
