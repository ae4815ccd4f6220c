// How long a search takes to parse and deliver its results, against the
// time the same pages take to arrive, and how quickly a search ends when it
// is cancelled or its session stopped.
//
//   tarnlib-search-delivery [--items N] [--rounds R] [--cancels C]
//
// A simulated Brisk recorder in this process holds N recorded events (3000
// by default) and reports each search done at once. The search is run R
// times; then the same requests (start, status, first/next page, result
// page) are made R times over one channel without parsing, which gives the
// arrival time. The parse and delivery time is also measured alone, over
// the captured pages. Finally C searches that the device never finishes are
// cancelled at spread moments of the 3 s status wait, and C more are ended
// by StopConnection.
#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "kivara/kivara.h"
#include "search/result_page.h"
#include "search/search_service.h"
#include "sim/sim_device.h"
#include "transport/http_channel.h"

namespace tarn::bench {
namespace {

using Clock = std::chrono::steady_clock;

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[v.size() / 2];
}

struct Done : IAppDeviceCB {
  std::mutex mu;
  std::condition_variable cv;
  bool done = false;
  Clock::time_point at;
  long OnSearchEx(long) override {
    std::lock_guard<std::mutex> lock(mu);
    done = true;
    at = Clock::now();
    cv.notify_all();
    return 0;
  }
  Clock::time_point Wait() {
    std::unique_lock<std::mutex> lock(mu);
    cv.wait(lock, [this] { return done; });
    return at;
  }
};

KivaraSearchCtlInfo Everything() {
  KivaraSearchCtlInfo info{};
  info.pszCamera = "1111111111111111";
  info.pszStartTime = "2026/01/01 00:00:00";
  info.pszEndTime = "2034/12/31 23:59:59";
  info.lManual = info.lSchedule = info.lEmergency = info.lTrm = info.lCom = info.lVmd = info.lVideoLoss = 1;
  return info;
}

int Run(int items, int rounds, int cancels) {
  sim::DeviceConfig config;
  config.family = sim::Family::kBrisk;
  config.model_text = "BRK-1650";
  sim::SimDevice device(config);
  device.SetRequestLogLimit(64);
  device.model().ClearEvents();
  device.model().AddGeneratedEvents(items);
  device.model().SetSearchPace(0, 0);

  const std::string host = device.address();
  KivaraNetworkParam p{};
  p.DeviceType = 0;
  p.AccessType = 1;
  p.HttpURL = host.c_str();
  p.HttpPort = device.port();
  p.HttpTimeOut = 10;
  p.ProxyName = "";
  p.UserName = "admin";
  p.Password = "admin";
  CKivara kivara;
  if (kivara.SetParameter(p) != 0 || kivara.Login() != 0) {
    std::fprintf(stderr, "login failed\n");
    return 1;
  }
  char uid[32] = {};
  kivara.GetUID(uid, sizeof(uid));

  // The first status request comes at once rather than after 3 s.
  SearchTiming fast;
  fast.poll_step_ms = 0;
  SearchService::SetTimingForTesting(fast);
  std::vector<double> search_ms;
  long count = 0;
  for (int r = 0; r < rounds; ++r) {
    CKivaraSearchResultEx result;
    const auto t0 = Clock::now();
    if (kivara.SearchOperationEx(Everything(), 0, nullptr, &result) != 0) {
      std::fprintf(stderr, "search failed\n");
      return 1;
    }
    search_ms.push_back(Ms(Clock::now() - t0));
    count = result.GetListCount();
  }

  // The same requests without parsing: the arrival time of the pages.
  const std::string u = uid;
  const std::string start = "/cgi-bin/search.cgi?UID=" + u +
                            "&KIND=EVENT&STARTTIME=260101000000&ENDTIME=341231235959&CAM=1111111111111111&EMERGENCY=ON"
                            "&MANUAL=ON&SCHEDULE=ON&TRM=ON&COM=ON&VMD=ON&LOSS=ON&TEXT=NOP&TEMP=1";
  const std::string status = "/cgi-bin/search.cgi?PC=QT84&UID=" + u + "&OPERATE=1&HTML=sdk_searchstat.html&TEMP=1";
  const std::string top = "/cgi-bin/list.cgi?PC=QT84&UID=" + u + "&PAGE=TOP&OPERATE=1&HTML=sdk_searchstat.html&TEMP=1";
  const std::string prev =
      "/cgi-bin/list.cgi?PC=QT84&UID=" + u + "&PAGE=PREV&OPERATE=1&HTML=sdk_searchstat.html&TEMP=1";
  const std::string page = "/cgi-bin/list.cgi?PC=QT84&UID=" + u + "&HTML=sdk_searchrslt.html&TEMP=1";
  const std::string clear = "/cgi-bin/search.cgi?UID=" + u + "&KIND=CLEAR&TEMP=1";
  const int pages = (static_cast<int>(count) + 15) / 16;
  std::vector<double> arrival_ms;
  std::vector<std::string> bodies;
  for (int r = 0; r < rounds; ++r) {
    HttpChannel channel;
    channel.SetParams(host.c_str(), device.port(), 10, 1, "", 0, 0, 0);
    channel.Open("admin", "admin");
    auto get = [&](const std::string& path) {
      channel.SetPath(path.c_str());
      channel.Run();
      return channel.BodyText();
    };
    bodies.clear();
    const auto t0 = Clock::now();
    get(start);
    get(status);
    for (int n = 0; n < pages; ++n) {
      get(n == 0 ? top : prev);
      bodies.push_back(get(page));
    }
    get(clear);
    arrival_ms.push_back(Ms(Clock::now() - t0));
  }

  // Parse and delivery alone, over the captured pages.
  std::vector<double> parse_ms;
  for (int r = 0; r < rounds; ++r) {
    CKivaraSearchResultEx result;
    const auto t0 = Clock::now();
    int32_t to_read = 0;
    int32_t read = 0;
    for (const std::string& body : bodies) {
      const ResultPage parsed = ParseResultPage(body, to_read, read);
      if (parsed.has_total) to_read = parsed.total;
      for (const KivaraSearchResultEx& item : parsed.items) result.AddResult(item);
      read += static_cast<int32_t>(parsed.items.size());
    }
    parse_ms.push_back(Ms(Clock::now() - t0));
    if (result.GetListCount() != count) {
      std::fprintf(stderr, "parsed %ld of %ld\n", result.GetListCount(), count);
      return 1;
    }
  }
  const double s = Median(search_ms), a = Median(arrival_ms), q = Median(parse_ms);
  std::printf("items %ld, pages %d, rounds %d (medians)\n", count, pages, rounds);
  std::printf("  search, start to return:          %8.2f ms\n", s);
  std::printf("  same requests, no parsing:        %8.2f ms\n", a);
  std::printf("  parse and delivery alone:         %8.2f ms  (%.3f of the arrival time)\n", q, q / a);
  std::printf("  search minus arrival:             %8.2f ms  (%.3f of the arrival time)\n", s - a, (s - a) / a);

  // Cancel and stop latency, with the device's own 3 s steps.
  SearchService::SetTimingForTesting(SearchTiming{});
  device.model().SetSearchPace(1000000, 0);
  std::vector<double> cancel_ms, completion_ms, stop_ms;
  for (int c = 0; c < 2 * cancels; ++c) {
    const bool stop = c >= cancels;
    if (stop && c > cancels && kivara.Login() != 0) return 1;
    Done done;
    CKivaraSearchResultEx result;
    if (kivara.SearchOperationEx(Everything(), 1, &done, &result) != 0) return 1;
    std::this_thread::sleep_for(std::chrono::milliseconds(100 + (c % cancels) * 3000 / std::max(cancels, 1)));
    const auto t0 = Clock::now();
    if (stop) {
      kivara.StopConnection();
      stop_ms.push_back(Ms(Clock::now() - t0));
    } else {
      kivara.SearchCancel();
      cancel_ms.push_back(Ms(Clock::now() - t0));
      completion_ms.push_back(Ms(done.Wait() - t0));
    }
  }
  auto range = [](const std::vector<double>& v) {
    return std::to_string(Median(v)).substr(0, 5) + " ms median, " +
           std::to_string(*std::max_element(v.begin(), v.end())).substr(0, 5) + " ms max";
  };
  // A cancel or stop that waited for the device's 3 s step failed its job.
  const auto slow = [](const std::vector<double>& v) {
    return !v.empty() && *std::max_element(v.begin(), v.end()) > 2500;
  };
  if (cancels > 0) {
    std::printf("cancel while the device searches (%d at spread moments of the 3 s wait):\n", cancels);
    std::printf("  SearchCancel returns:             %s\n", range(cancel_ms).c_str());
    std::printf("  OnSearchEx arrives:               %s\n", range(completion_ms).c_str());
    std::printf("  StopConnection returns:           %s\n", range(stop_ms).c_str());
  }
  kivara.Logout();
  if (slow(cancel_ms) || slow(stop_ms)) {
    std::fprintf(stderr, "a cancel or stop waited for the device\n");
    return 1;
  }
  return 0;
}

}  // namespace
}  // namespace tarn::bench

int main(int argc, char** argv) {
  int items = 3000, rounds = 5, cancels = 10;
  for (int i = 1; i + 1 < argc; i += 2) {
    if (std::strcmp(argv[i], "--items") == 0) items = std::atoi(argv[i + 1]);
    if (std::strcmp(argv[i], "--rounds") == 0) rounds = std::atoi(argv[i + 1]);
    if (std::strcmp(argv[i], "--cancels") == 0) cancels = std::atoi(argv[i + 1]);
  }
  return tarn::bench::Run(items, std::max(rounds, 1), std::max(cancels, 0));
}
