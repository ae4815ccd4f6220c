// Asynchronous operations per session are capped; every accepted call's
// completion is called exactly once, also when a stop or the destruction of
// the session cancels it.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

#include "kivara/kivara.h"
#include "support/kivara_test_util.h"
#include "support/scripted_recorder.h"

namespace tarn::testing {
namespace {

using Clock = std::chrono::steady_clock;
constexpr int kCap = 64;

struct CountingCallback : IAppDeviceCB {
  std::atomic<int> rec{0};
  long OnRecControl(long) override {
    rec.fetch_add(1);
    return 0;
  }
};

enum class End { kStopConnection, kDestruction };

class AsyncCapTest : public ::testing::TestWithParam<End> {};

TEST_P(AsyncCapTest, CallsBeyondTheCapFailAndEveryAcceptedOneCompletesOnce) {
  ScriptedRecorder device(0, "BRK-1650");
  auto kivara = std::make_unique<CKivara>();
  KivaraNetworkParam params = device.Params();
  params.HttpTimeOut = 30;  // only the stop ends the requests
  ASSERT_EQ(kivara->SetParameter(params), 0);
  ASSERT_EQ(kivara->Login(), 0) << LastErrorOf(*kivara).text;
  sim::ScriptedAnswer silent;
  silent.fault = sim::Fault::kNoAnswer;
  device.device().SetAnswer("/cgi-bin/rec.cgi", silent);

  CountingCallback cb;
  const std::size_t before = device.Targets().size();
  int accepted = 0;
  int refused = 0;
  for (int i = 0; i < 3 * kCap; ++i) {
    if (kivara->RecControl(KivaraRecCtlInfo{0, 1}, 1, &cb) == 0) {
      ++accepted;
    } else {
      ++refused;
      EXPECT_EQ(LastErrorOf(*kivara).code % 1000, -902);
    }
  }
  EXPECT_EQ(accepted, kCap);
  EXPECT_EQ(refused, 2 * kCap);
  // The simulated device serves a few connections at a time; the rest wait
  // for it. Refused calls start nothing: no completion comes for them.
  ASSERT_TRUE(device.device().WaitForRequests(before + 1, 5000));
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  EXPECT_LE(static_cast<int>(device.TargetsOf("/cgi-bin/rec.cgi").size()), kCap);
  EXPECT_EQ(cb.rec.load(), 0);  // all still waiting for the silent device

  const auto start = Clock::now();
  if (GetParam() == End::kStopConnection) {
    ASSERT_EQ(kivara->StopConnection(), 0);
  } else {
    kivara.reset();
  }
  EXPECT_LT(Clock::now() - start, std::chrono::seconds(3));
  // Delivered by the time the stop or the destruction returned, once each.
  EXPECT_EQ(cb.rec.load(), kCap);
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  EXPECT_EQ(cb.rec.load(), kCap);
}

INSTANTIATE_TEST_SUITE_P(Ends, AsyncCapTest, ::testing::Values(End::kStopConnection, End::kDestruction),
                         [](const ::testing::TestParamInfo<End>& info) {
                           return info.param == End::kStopConnection ? "StopConnection" : "Destruction";
                         });

}  // namespace
}  // namespace tarn::testing
