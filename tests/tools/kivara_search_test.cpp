// kivara search against a kivara-sim program: the seeded events come back
// as a table or JSON, the motion search finds the motion event, and SIGINT
// cancels a search the device never finishes or whose pages are never ready.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "tools/child_process.h"
#include "tools/json_reader.h"

namespace tarn::testing {
namespace {

#if defined(KIVARA_TOOL_PATH) && defined(KIVARA_SIM_PATH)
// A scenario of one Brisk recorder whose searches run for `polls` status
// requests and whose result pages are not ready for `not_ready` requests;
// gives the file's path.
std::string WriteScenario(int polls, int not_ready) {
  const std::string path = ::testing::TempDir() + "kivara_search_" + std::to_string(getpid()) + "_" +
                           std::to_string(polls) + "_" + std::to_string(not_ready) + ".json";
  std::ofstream(path) << R"({"devices": ["brisk:BRK-1650"], "steps": [{"at": 0, "do": "searchpace 1 )" << polls << " "
                      << not_ready << R"("}]})";
  return path;
}

struct SimRecorder {
  explicit SimRecorder(int polls, int not_ready = 0)
      : path(WriteScenario(polls, not_ready)),
        sim(KIVARA_SIM_PATH, {KIVARA_SIM_PATH, "--scenario", path, "--no-input"}) {}
  std::string Port() {
    if (!sim.WaitForOutput("searches run for", 10000)) return "";
    const std::string marker = "HttpPort=";
    const std::size_t at = sim.out().find(marker);
    return at == std::string::npos ? "" : std::to_string(std::stoi(sim.out().substr(at + marker.size())));
  }
  std::vector<std::string> Args(std::vector<std::string> args) {
    const std::vector<std::string> connection = {"--host", "127.0.0.1", "--port", Port(),
                                                 "--type", "brisk",     "--user", "admin"};
    args.insert(args.begin(), {KIVARA_TOOL_PATH, "search"});
    args.insert(args.end(), connection.begin(), connection.end());
    return args;
  }
  std::string path;
  ChildProcess sim;
};
#endif

TEST(KivaraSearch, ListsTheSimulatedEventsAndFindsMotion) {
#if !defined(KIVARA_TOOL_PATH) || !defined(KIVARA_SIM_PATH)
  GTEST_SKIP() << "kivara or kivara-sim is not built";
#else
  SimRecorder recorder(0);
  const std::vector<std::string> span = {"--from", "2026/01/10 00:00:00", "--to", "2026/01/11 00:00:00"};
  std::vector<std::string> args = recorder.Args({"--json", "--channels", "1-4"});
  args.insert(args.end(), span.begin(), span.end());
  const ChildResult events = RunChild(KIVARA_TOOL_PATH, args, 30000, {"KIVARA_PASSWORD=admin"});
  ASSERT_EQ(events.exit_status, 0) << events.out << events.err;
  const auto json = ParseJson(events.out);
  ASSERT_TRUE(json.has_value()) << events.out;
  EXPECT_EQ((*json)["search"].string, "event");
  EXPECT_FALSE((*json)["cancelled"].boolean);
  ASSERT_EQ((*json)["count"].number, 8);
  const auto& results = (*json)["results"].array;
  ASSERT_EQ(results.size(), 8u);
  // Newest first; a short item line ends where it starts.
  EXPECT_EQ(results[0]["start"].string, "2026/01/10 14:53:07");
  EXPECT_EQ(results[0]["end"].string, "2026/01/10 14:53:07");
  EXPECT_EQ(results[0]["channel"].number, 4);
  EXPECT_EQ(results[0]["kind"].string, "VMD");
  EXPECT_EQ(results[7]["start"].string, "2026/01/10 00:00:00");
  EXPECT_EQ(results[7]["end"].string, "2026/01/10 00:00:30");
  EXPECT_EQ(results[7]["duration"].number, 30);

  // The table and the motion search: channel 6 has motion in the top left.
  args = recorder.Args({"--vmd", "--channels", "6", "--area", "0,0,320,240"});
  args.insert(args.end(), span.begin(), span.end());
  const ChildResult motion = RunChild(KIVARA_TOOL_PATH, args, 30000, {"KIVARA_PASSWORD=admin"});
  ASSERT_EQ(motion.exit_status, 0) << motion.out << motion.err;
  // Columns named after what the item lines carry; the area that matched.
  EXPECT_NE(motion.out.find(
                "    #  start                end                  duration  channel  kind          event  area\n"
                "    1  2026/01/10 03:55:05  2026/01/10 04:01:40      6:35        6  VMD               6     1\n"),
            std::string::npos)
      << motion.out;
  EXPECT_NE(motion.out.find("motion search: 1 result in "), std::string::npos) << motion.out;
  EXPECT_NE(motion.err.find("searching (Ctrl-C cancels)"), std::string::npos) << motion.err;

  // Two channels for a motion search: the library's refusal.
  const ChildResult refused =
      RunChild(KIVARA_TOOL_PATH, recorder.Args({"--vmd", "--channels", "1,2"}), 30000, {"KIVARA_PASSWORD=admin"});
  EXPECT_EQ(refused.exit_status, 1);
  EXPECT_NE(refused.err.find("multiple channel cannot be specified"), std::string::npos) << refused.err;
#endif
}

// SIGINT cancels the search wherever it waits: in the device's search
// (its status asked for every 3 s) or in the pauses before a result page
// that is never ready is asked for again. The tool says so and ends as
// interrupted, at once.
TEST(KivaraSearch, InterruptCancelsTheSearch) {
#if !defined(KIVARA_TOOL_PATH) || !defined(KIVARA_SIM_PATH)
  GTEST_SKIP() << "kivara or kivara-sim is not built";
#else
  struct Case {
    const char* name;
    int polls;
    int not_ready;
    int interrupt_after_ms;  // into the status poll, or the pause after the first page
    bool json;
  } cases[] = {
      {"device searching", 1000000, 0, 1500, true},
      {"pages never ready", 0, 1000000, 4500, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SimRecorder recorder(c.polls, c.not_ready);
    ChildProcess search(KIVARA_TOOL_PATH, recorder.Args(c.json ? std::vector<std::string>{"--json"}
                                                                : std::vector<std::string>{}),
                        {"KIVARA_PASSWORD=admin"});
    ASSERT_TRUE(search.started());
    std::this_thread::sleep_for(std::chrono::milliseconds(c.interrupt_after_ms));
    const auto before = std::chrono::steady_clock::now();
    search.Signal(SIGINT);
    const ChildResult run = search.Finish(20000);
    const auto ms =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - before).count();
    EXPECT_EQ(run.exit_status, 130) << run.out << run.err;
    EXPECT_LT(ms, 2500);
    if (c.json) {
      const auto json = ParseJson(run.out);
      ASSERT_TRUE(json.has_value()) << run.out;
      EXPECT_TRUE((*json)["cancelled"].boolean);
      EXPECT_EQ((*json)["count"].number, 0);
    } else {
      EXPECT_NE(run.err.find("cancelling the search..."), std::string::npos) << run.err;
      EXPECT_NE(run.out.find("event search cancelled: 0 results in "), std::string::npos) << run.out;
    }
  }
#endif
}

}  // namespace
}  // namespace tarn::testing
