// A scripted device and a channel opened on it with direct access (so that a
// proxy set in the environment does not get in the way).
#ifndef TARN_TESTS_TRANSPORT_CHANNEL_FIXTURE_H_
#define TARN_TESTS_TRANSPORT_CHANNEL_FIXTURE_H_

#include <gtest/gtest.h>

#include <string>

#include "platform/clock.h"
#include "sim/scripted_device.h"
#include "transport/http_channel.h"

namespace tarn {

inline sim::ScriptedAnswer Answer(int status, std::string body = "", sim::Fault fault = sim::Fault::kNone,
                                  int delay_ms = 0) {
  sim::ScriptedAnswer a;
  a.status = status;
  a.body = std::move(body);
  a.fault = fault;
  a.delay_ms = delay_ms;
  return a;
}

class ChannelTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(device_.ok()); }

  uint32_t OpenChannel(int timeout_seconds = 2, int retry_count = 0, int retry_pause_seconds = 0, const char* user = "",
                       const char* password = "") {
    channel_.SetParams("127.0.0.1", device_.port(), timeout_seconds, 1, "", 80, retry_count, retry_pause_seconds);
    return channel_.Open(user, password);
  }

  uint32_t Get(const char* path) {
    channel_.SetPath(path);
    return channel_.Run();
  }

  sim::ScriptedDevice device_;
  HttpChannel channel_;
};

}  // namespace tarn

#endif  // TARN_TESTS_TRANSPORT_CHANNEL_FIXTURE_H_
