// Several application threads per session call every member in random order
// (logins, logouts and stops included) while listeners change and listener
// and completion calls come back into the library; many sessions share one
// simulated recorder. Bounded in time (TARNLIB_STRESS_SECONDS); meant to be
// run under the sanitizers as well.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <memory>
#include <mutex>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "kivara/kivara.h"
#include "sim/sim_device.h"
#include "stress_support.h"
#include "support/kivara_test_util.h"

namespace tarn::testing {
namespace {

using Clock = std::chrono::steady_clock;

// A status listener that now and then calls back into its session from the
// library's thread: a query, a listener change, or a stop.
class ReentrantListener : public IKivaraListener {
 public:
  explicit ReentrantListener(uint32_t seed) : dice_(seed) {}
  void Attach(CKivara* kivara) { kivara_.store(kivara); }

  long OnError(long code, const char*) override {
    if (code >= 0) bad_codes_.fetch_add(1);  // every reported error is negative
    return 0;
  }
  long OnDeviceStatus(long channel, long status) override {
    if (channel < 1 || channel > 16 || status < 0 || status > 2) bad_values_.fetch_add(1);
    return Maybe();
  }
  long OnAlarmStatus(long, long, const char* time, long) override {
    if (time == nullptr) bad_values_.fetch_add(1);
    return Maybe();
  }
  long OnRecCtrlStatus(long channel, long status) override {
    if (channel < 1 || channel > 16 || (status != 0 && status != 1)) bad_values_.fetch_add(1);
    return Maybe();
  }
  long OnOperationStatus(long, long) override { return Maybe(); }

  int bad_codes() const { return bad_codes_.load(); }
  int bad_values() const { return bad_values_.load(); }

 private:
  long Maybe() {
    CKivara* kivara = kivara_.load();
    if (kivara == nullptr) return 0;
    int roll;
    {
      std::lock_guard<std::mutex> lock(mu_);
      roll = dice_.Roll(40);
    }
    long status = 0;
    switch (roll) {
      case 0:
        kivara->StopConnection();
        break;
      case 1:
        kivara->SetOnDeviceStatusListener(nullptr);
        break;
      case 2:
        kivara->SetOnAlarmStatusListener(this);
        break;
      case 3:
        kivara->GetAlarmStatus(&status);
        break;
      case 4:
        // Listeners of other threads replaced from inside a listener call.
        kivara->SetOnOperationStatusListener(this);
        kivara->SetOnRecCtrlStatusListener(this);
        break;
      default:
        break;
    }
    return 0;
  }

  std::mutex mu_;
  Dice dice_;
  std::atomic<CKivara*> kivara_{nullptr};
  std::atomic<int> bad_codes_{0};
  std::atomic<int> bad_values_{0};
};

// What one session's application threads did, for the checks at the end.
struct Tally {
  std::atomic<int64_t> async_accepted{0};
  std::atomic<int64_t> sync_rec_ok{0};
  std::atomic<int64_t> rec_attempts{0};
  std::atomic<int64_t> bad_results{0};  // a member returned neither 0 nor -1
  std::atomic<int64_t> logins_ok{0};
  std::atomic<int64_t> calls{0};
};

void Check(Tally& tally, long result) {
  if (result != 0 && result != -1) tally.bad_results.fetch_add(1);
}

// One application thread: random members until the deadline.
void Drive(CKivara& kivara, ReentrantListener& listener, CountingCompletions& completions, Tally& tally, uint32_t seed,
           Clock::time_point deadline, long port) {
  Dice dice(seed);
  while (Clock::now() < deadline) {
    long status = 0;
    char uid[17] = {};
    tally.calls.fetch_add(1);
    switch (dice.Roll(16)) {
      case 0:
      case 1: {
        const long r = kivara.Login();
        Check(tally, r);
        if (r == 0) tally.logins_ok.fetch_add(1);
        break;
      }
      case 2:
        Check(tally, kivara.Logout());
        break;
      case 3:
        Check(tally, kivara.StopConnection());
        break;
      case 4: {
        KivaraDeviceInfo info{};
        Check(tally, kivara.GetDeviceInfo(&info));
        break;
      }
      case 5: {
        KivaraConnectedCamInfo records[4] = {};
        Check(tally, kivara.GetConnectedCamInfo("1111", records));
        break;
      }
      case 6:
        Check(tally, kivara.GetAlarmStatus(&status));
        break;
      case 7:
        Check(tally, kivara.GetRecControlStatus(1 + dice.Roll(4), &status));
        break;
      case 8: {
        tally.rec_attempts.fetch_add(1);
        const long r = kivara.RecControl({1 + dice.Roll(4), dice.Roll(2)}, 0, nullptr);
        Check(tally, r);
        if (r == 0) tally.sync_rec_ok.fetch_add(1);
        break;
      }
      case 9: {
        tally.rec_attempts.fetch_add(1);
        const long r = kivara.RecControl({1 + dice.Roll(4), dice.Roll(2)}, 1, &completions);
        Check(tally, r);
        if (r == 0) tally.async_accepted.fetch_add(1);
        break;
      }
      case 10: {
        const long r = kivara.AlarmOperation({1, 1 + dice.Roll(2)}, 1, &completions);
        Check(tally, r);
        if (r == 0) tally.async_accepted.fetch_add(1);
        break;
      }
      case 11:
        kivara.SetOnAlarmStatusListener(dice.OneIn(2) ? &listener : nullptr);
        kivara.SetOnRecCtrlStatusListener(dice.OneIn(2) ? &listener : nullptr);
        break;
      case 12:
        kivara.SetOnDeviceStatusListener(dice.OneIn(2) ? &listener : nullptr);
        kivara.SetOnOperationStatusListener(dice.OneIn(2) ? &listener : nullptr);
        break;
      case 13:
        Check(tally, kivara.GetUID(uid, sizeof uid));
        break;
      case 14: {
        long code = 0;
        char text[256] = {};
        Check(tally, kivara.GetLastError(&code, text, sizeof text));
        break;
      }
      case 15: {
        // Refused while logged in; otherwise the same parameters again.
        KivaraNetworkParam p = DefaultParams(1, port);
        p.UserName = "admin";
        p.Password = "admin";
        p.lHealthCheck = dice.Roll(2);
        Check(tally, kivara.SetParameter(p));
        break;
      }
    }
  }
}

struct Shape {
  const char* name;
  int sessions;
  int threads_per_session;
};

void PrintTo(const Shape& shape, std::ostream* out) { *out << shape.name; }

class MixedCallsStressTest : public ::testing::TestWithParam<Shape> {};

TEST_P(MixedCallsStressTest, EveryCallReturnsAndEveryAcceptedOperationCompletesOnce) {
  const Shape shape = GetParam();
  sim::DeviceConfig config;
  config.family = sim::Family::kCobalt;
  config.model_text = "CBT-6407";
  sim::SimDevice device(config);
  device.SetRequestLogLimit(1000000);

  const double seconds = StressSeconds();
  const auto deadline = Clock::now() + std::chrono::milliseconds(static_cast<int64_t>(seconds * 1000));
  // Every call is bounded by the time-out (5 s) of one request.
  Watchdog watchdog(shape.name, std::chrono::milliseconds(static_cast<int64_t>(seconds * 1000) + 60000));

  struct Session {
    std::unique_ptr<ReentrantListener> listener;
    std::unique_ptr<CountingCompletions> completions;
    std::unique_ptr<Tally> tally;
    std::unique_ptr<CKivara> kivara;
  };
  std::vector<Session> sessions;
  for (int i = 0; i < shape.sessions; ++i) {
    Session s;
    s.listener = std::make_unique<ReentrantListener>(1000u + static_cast<uint32_t>(i));
    s.completions = std::make_unique<CountingCompletions>();
    s.tally = std::make_unique<Tally>();
    s.kivara = std::make_unique<CKivara>();
    KivaraNetworkParam p = DefaultParams(1, device.port());
    p.UserName = "admin";
    p.Password = "admin";
    p.lHealthCheck = i % 2;
    ASSERT_EQ(s.kivara->SetParameter(p), 0);
    s.kivara->SetOnErrorListener(s.listener.get());
    s.listener->Attach(s.kivara.get());
    s.completions->StopFromInsideOneIn(s.kivara.get(), 7, s.listener.get());
    sessions.push_back(std::move(s));
  }

  std::vector<std::thread> threads;
  for (int i = 0; i < shape.sessions; ++i) {
    for (int t = 0; t < shape.threads_per_session; ++t) {
      Session& s = sessions[static_cast<std::size_t>(i)];
      const uint32_t seed = static_cast<uint32_t>(i * 100 + t);
      threads.emplace_back([&s, seed, deadline, &device] {
        Drive(*s.kivara, *s.listener, *s.completions, *s.tally, seed, deadline, device.port());
      });
    }
  }
  for (std::thread& t : threads) t.join();

  int64_t sync_rec_ok = 0;
  int64_t rec_upper = 0;
  int64_t logins = 0;
  int64_t calls = 0;
  int64_t accepted = 0;
  for (int i = 0; i < shape.sessions; ++i) {
    Session& s = sessions[static_cast<std::size_t>(i)];
    SCOPED_TRACE(i);
    // Listener and completion calls stop coming back in; the final stop
    // waits for every completion still owed.
    s.listener->Attach(nullptr);
    s.completions->StopFromInsideOneIn(nullptr, 0);
    ASSERT_EQ(s.kivara->StopConnection(), 0);
    EXPECT_EQ(s.completions->Count(), s.tally->async_accepted.load());
    EXPECT_EQ(s.tally->bad_results.load(), 0);
    EXPECT_EQ(s.listener->bad_codes(), 0);
    EXPECT_EQ(s.listener->bad_values(), 0);
    sync_rec_ok += s.tally->sync_rec_ok.load();
    rec_upper += s.tally->rec_attempts.load();
    logins += s.tally->logins_ok.load();
    calls += s.tally->calls.load();
    accepted += s.tally->async_accepted.load();
  }
  std::printf("%s: %lld calls, %lld logins, %lld asynchronous operations completed\n", shape.name,
              static_cast<long long>(calls), static_cast<long long>(logins), static_cast<long long>(accepted));
  EXPECT_GT(logins, 0);  // the run did reach the device

  const auto destroy_start = Clock::now();
  for (Session& s : sessions) s.kivara.reset();
  const auto destroyed = Clock::now();
  EXPECT_LT(destroyed - destroy_start, std::chrono::seconds(5));

  // Every RecControl that reported success sent its request once; none sent
  // more than one.
  int64_t rec_requests = 0;
  for (const auto& r : device.RequestLog()) {
    if (r.path == "/cgi-bin/rec.cgi") ++rec_requests;
  }
  EXPECT_GE(rec_requests, sync_rec_ok);
  EXPECT_LE(rec_requests, rec_upper);

  // Destroyed sessions leave nothing running: after the requests that were
  // already on their way when the last stop cancelled them (a busy device
  // reads them a little later), the device hears nothing more for longer
  // than a status poll's period.
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  const std::size_t heard = device.RequestLog().size();
  std::this_thread::sleep_for(std::chrono::milliseconds(1200));
  const std::vector<sim::ReceivedRequest> log = device.RequestLog();
  const int64_t destroyed_ms =
      std::chrono::duration_cast<std::chrono::milliseconds>(destroyed.time_since_epoch()).count();
  for (std::size_t i = heard; i < log.size(); ++i) {
    ADD_FAILURE() << "heard after the sessions were destroyed: " << log[i].target << ", "
                  << log[i].received_ms - destroyed_ms << " ms after";
  }
}

INSTANTIATE_TEST_SUITE_P(Shapes, MixedCallsStressTest,
                         ::testing::Values(Shape{"ThreeSessionsThreeThreadsEach", 3, 3},
                                           Shape{"SixteenSessionsOneThreadEach", 16, 1}),
                         [](const ::testing::TestParamInfo<Shape>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tarn::testing
