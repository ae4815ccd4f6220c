// A status poll that fails while the application logs out and in again: the
// failure belongs to the login that has ended and must not silence the
// notifications of the new one.
#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>

#include "faults/fault_rig.h"
#include "kivara/kivara.h"
#include "support/kivara_test_util.h"

namespace tarn::testing {
namespace {

// Holds the thread that reports an error inside OnError until released.
class HoldingErrorListener : public IKivaraListener {
 public:
  long OnError(long code, const char*) override {
    std::unique_lock<std::mutex> lock(mu_);
    codes_.push_back(code);
    cv_.notify_all();
    cv_.wait(lock, [&] { return released_; });
    return 0;
  }
  bool WaitForCall(int timeout_ms) {
    std::unique_lock<std::mutex> lock(mu_);
    return cv_.wait_for(lock, std::chrono::milliseconds(timeout_ms), [&] { return !codes_.empty(); });
  }
  void Release() {
    std::lock_guard<std::mutex> lock(mu_);
    released_ = true;
    cv_.notify_all();
  }
  std::vector<long> Codes() {
    std::lock_guard<std::mutex> lock(mu_);
    return codes_;
  }

 private:
  std::mutex mu_;
  std::condition_variable cv_;
  std::vector<long> codes_;
  bool released_ = false;
};

TEST(LatePollFailureTest, AFailureOfTheEndedLoginDoesNotSilenceTheNext) {
  FaultRig rig(1, "CBT-1603");
  ASSERT_TRUE(rig.ok());
  HoldingErrorListener errors;
  RecordingListener alarms;
  CKivara kivara;
  ASSERT_EQ(kivara.SetParameter(rig.Params()), 0);
  ASSERT_EQ(kivara.Login(), 0) << LastErrorOf(kivara).text;
  kivara.SetOnErrorListener(&errors);

  // The first poll fails on the alarm page; its report is held on the
  // status thread while the application starts a new login.
  rig.Break(DeviceFault::k500, "/cgi-bin/status.cgi", "sdk_status.html");
  kivara.SetOnAlarmStatusListener(&alarms);
  ASSERT_TRUE(errors.WaitForCall(5000));
  rig.Heal();
  EXPECT_EQ(kivara.Logout(), 0);
  EXPECT_EQ(kivara.Login(), 0) << LastErrorOf(kivara).text;
  errors.Release();

  // The new login's first poll reports the alarm state.
  EXPECT_TRUE(alarms.WaitFor("alarm", 1, 4000));
  ASSERT_EQ(errors.Codes().size(), 1u);
  EXPECT_EQ(errors.Codes()[0], -32230708);
  kivara.SetOnAlarmStatusListener(nullptr);
}

}  // namespace
}  // namespace tarn::testing
