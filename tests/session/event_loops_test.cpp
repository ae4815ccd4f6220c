// The process's event loops through the public API: their number is the
// application's to set before they start, and sessions add no threads.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "kivara/kivara.h"
#include "support/process_threads.h"

namespace tarn::testing {
namespace {

TEST(EventLoopCountTest, TheCountSetBeforeTheFirstSessionIsTheLoopsItStarts) {
  EXPECT_EQ(CKivara::SetEventLoopCount(-1), -1);
  EXPECT_EQ(CKivara::SetEventLoopCount(257), -1);
  // One session started and ended first: a sanitizer starts a thread of its
  // own with the process's second thread.
  ASSERT_EQ(CKivara::SetEventLoopCount(1), 0);
  std::make_unique<CKivara>().reset();
  const long none = ThreadsOfThisProcess();
  ASSERT_GT(none, 0);

  ASSERT_EQ(CKivara::SetEventLoopCount(1), 0);
  auto one = std::make_unique<CKivara>();
  const long with_one_loop = ThreadsOfThisProcess();
  // More sessions share the loop that runs.
  std::vector<std::unique_ptr<CKivara>> more;
  for (int i = 0; i < 50; ++i) more.push_back(std::make_unique<CKivara>());
  EXPECT_EQ(ThreadsOfThisProcess(), with_one_loop);
  // A count set while sessions exist waits for the next start.
  ASSERT_EQ(CKivara::SetEventLoopCount(5), 0);
  more.push_back(std::make_unique<CKivara>());
  EXPECT_EQ(ThreadsOfThisProcess(), with_one_loop);
  more.clear();
  one.reset();
  // The last session ended the loop.
  EXPECT_EQ(ThreadsOfThisProcess(), none);

  auto five = std::make_unique<CKivara>();
  EXPECT_EQ(ThreadsOfThisProcess(), with_one_loop + 4);
  five.reset();
  EXPECT_EQ(CKivara::SetEventLoopCount(0), 0);
}

}  // namespace
}  // namespace tarn::testing
