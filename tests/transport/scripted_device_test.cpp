// The scripted device itself, as other suites rely on it: scripts per path,
// the request log, and prompt release of held requests.
#include "sim/scripted_device.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "channel_fixture.h"

namespace tarn {
namespace {

TEST_F(ChannelTest, ScriptsAnswerPerPathAndTheLastOfASequenceRepeats) {
  device_.SetAnswerSequence("/seq", {Answer(200, "one"), Answer(200, "two")});
  device_.SetHandler("/echo", [](const sim::ReceivedRequest& r) { return Answer(200, r.QueryValue("V")); });
  ASSERT_EQ(OpenChannel(), 0u);

  // The steps depend on their order, because each request to /seq moves its script on. The query
  // takes no part in choosing the script, so /seq?x=1 gets the second answer of /seq. A path
  // without a script ends in 706 and an empty body.
  const struct {
    const char* path;
    uint32_t detail;
    const char* body;
  } steps[] = {
      {"/seq", 0, "one"}, {"/seq?x=1", 0, "two"}, {"/seq", 0, "two"}, {"/echo?V=abc", 0, "abc"}, {"/nowhere", 706, ""},
  };
  for (const auto& s : steps) {
    SCOPED_TRACE(s.path);
    EXPECT_EQ(Get(s.path), s.detail);
    EXPECT_EQ(channel_.BodyText(), s.body);
  }
  EXPECT_EQ(device_.Targets(), (std::vector<std::string>{"/seq", "/seq?x=1", "/seq", "/echo?V=abc", "/nowhere"}));
  // Five requests are already logged, so no waiting time is needed. A sixth never comes, so the
  // next call has to run out its 20 ms.
  EXPECT_TRUE(device_.WaitForRequests(5, 0));
  EXPECT_FALSE(device_.WaitForRequests(6, 20));
  device_.ClearRequests();
  EXPECT_TRUE(device_.Requests().empty());
}

TEST(ScriptedDeviceTest, DestructionReleasesAHeldRequestAtOnce) {
  auto device = std::make_unique<sim::ScriptedDevice>();
  ASSERT_TRUE(device->ok());
  device->SetAnswer("/hold", Answer(200, "", sim::Fault::kNoAnswer));
  HttpChannel channel;
  channel.SetParams("127.0.0.1", device->port(), 10, 1, "", 80, 0, 0);
  ASSERT_EQ(channel.Open("", ""), 0u);
  channel.SetPath("/hold");
  uint32_t result = 0;
  int64_t returned_at = 0;
  std::thread runner([&] {
    result = channel.Run();
    returned_at = MonotonicMs();
  });
  // Without this wait the device could be destroyed before the request reached it, and the test
  // would no longer cover a held request.
  ASSERT_TRUE(device->WaitForRequests(1, 2000));
  const int64_t start = MonotonicMs();
  device.reset();
  // Taken before the join, so that the time spent in the destructor is measured apart from the
  // time Run() needs to return.
  const int64_t destroyed_at = MonotonicMs();
  // result and returned_at are plain variables written by the runner; they may be read only after
  // this join.
  runner.join();
  EXPECT_LT(destroyed_at - start, 500);
  EXPECT_LT(returned_at - start, 1000);
  EXPECT_NE(result, 0u);  // released without an answer
}

}  // namespace
}  // namespace tarn
