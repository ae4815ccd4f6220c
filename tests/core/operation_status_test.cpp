// Operation-status changes: the per-channel change filter, the queue that
// holds them while logged out, and their delivery on the relay's thread.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "session/device_session.h"
#include "support/kivara_test_util.h"

namespace tarn {
namespace {

using testing::RecordingListener;

void LogInWithoutDevice(DeviceSession& session) {
  session.core().SetState(kLoggedIn);
  session.core().SetNotifying(true);
}

TEST(OperationStatusTest, OnlyChangesAreDelivered) {
  DeviceSession session;
  RecordingListener listener;
  session.SetOnOperationStatusListener(&listener);
  LogInWithoutDevice(session);
  session.ReportOperationStatus(3, 2);
  session.ReportOperationStatus(3, 2);   // no change
  session.ReportOperationStatus(3, 0);   // a change back
  session.ReportOperationStatus(5, 0);   // equal to the initial 0
  session.ReportOperationStatus(70, 1);  // no such channel
  ASSERT_TRUE(listener.WaitFor("operation", 2, 2000));
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  auto calls = listener.CallsOf("operation");
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls[0].a, 3);
  EXPECT_EQ(calls[0].b, 2);
  EXPECT_EQ(calls[1].b, 0);
  EXPECT_NE(calls[0].thread, std::this_thread::get_id());
  session.core().SetState(kParametersSet);
}

TEST(OperationStatusTest, QueuedWhileLoggedOutAndDeliveredAfterLogin) {
  DeviceSession session;
  RecordingListener listener;
  session.SetOnOperationStatusListener(&listener);
  session.ReportOperationStatus(1, 9);
  session.ReportOperationStatus(2, 10);
  std::this_thread::sleep_for(std::chrono::milliseconds(150));
  EXPECT_TRUE(listener.Calls().empty());
  LogInWithoutDevice(session);
  ASSERT_TRUE(listener.WaitFor("operation", 2, 2000));
  auto calls = listener.CallsOf("operation");
  EXPECT_EQ(calls[0].a, 1);
  EXPECT_EQ(calls[1].a, 2);
  session.core().SetState(kParametersSet);
}

// A login sets the state before it turns notifications on; pairs queued
// while logged out must wait for the flag, not be taken and dropped in
// between.
TEST(OperationStatusTest, QueuedPairsWaitForNotificationsAfterTheStateChange) {
  DeviceSession session;
  RecordingListener listener;
  session.SetOnOperationStatusListener(&listener);
  session.ReportOperationStatus(1, 9);
  session.ReportOperationStatus(2, 10);
  session.core().SetState(kLoggedIn);
  std::this_thread::sleep_for(std::chrono::milliseconds(150));
  EXPECT_TRUE(listener.Calls().empty());
  session.core().SetNotifying(true);
  ASSERT_TRUE(listener.WaitFor("operation", 2, 2000));
  auto calls = listener.CallsOf("operation");
  EXPECT_EQ(calls[0].a, 1);
  EXPECT_EQ(calls[0].b, 9);
  EXPECT_EQ(calls[1].a, 2);
  EXPECT_EQ(calls[1].b, 10);

  // Notifications turned off while logged in (a logout under way): a new
  // pair waits again and is delivered once they are back on.
  session.core().SetNotifying(false);
  session.ReportOperationStatus(3, 4);
  std::this_thread::sleep_for(std::chrono::milliseconds(150));
  EXPECT_EQ(listener.CallsOf("operation").size(), 2u);
  session.core().SetNotifying(true);
  ASSERT_TRUE(listener.WaitFor("operation", 3, 2000));
  EXPECT_EQ(listener.CallsOf("operation")[2].a, 3);
  session.core().SetState(kParametersSet);
}

TEST(OperationStatusTest, ChangesWithoutAListenerAreDroppedNotReplayed) {
  DeviceSession session;
  LogInWithoutDevice(session);
  session.ReportOperationStatus(4, 11);
  std::this_thread::sleep_for(std::chrono::milliseconds(150));
  RecordingListener listener;
  session.SetOnOperationStatusListener(&listener);
  std::this_thread::sleep_for(std::chrono::milliseconds(150));
  EXPECT_TRUE(listener.Calls().empty());
  session.ReportOperationStatus(4, 1);
  EXPECT_TRUE(listener.WaitFor("operation", 1, 2000));
  session.core().SetState(kParametersSet);
}

}  // namespace
}  // namespace tarn
