// What the library adds to the HTTP library on the same loopback server and
// the same requests: one synchronous status query, and a recorder login with
// logout against its raw request sequence; and the connected-camera page of a
// 64-channel recorder read entry by entry against the one-pass index.
//
// The server is a simulated recorder in this process. The CPU column is the
// benchmark thread's own time: the library runs each exchange on the calling
// thread, so it holds the library's and libcurl's work and not the server's.
// scripts/bench.sh prints the ratios.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

#include "bench_params.h"
#include "identity/channel_entry_index.h"
#include "identity/credential_encoding.h"
#include "identity/info_page.h"
#include "identity/login_answer.h"
#include "kivara/kivara.h"
#include "raw_client.h"
#include "sim/sim_device.h"

namespace tarn::bench {
namespace {

constexpr char kModel[] = "CBT-6407";  // 64 channels

std::string Temp() { return std::to_string(static_cast<long>(std::time(nullptr))); }

sim::SimDevice& Recorder() {
  static sim::SimDevice* const device = [] {
    sim::DeviceConfig config;
    config.family = sim::Family::kCobalt;
    config.model_text = kModel;
    auto* d = new sim::SimDevice(config);
    d->SetRequestLogLimit(64);
    return d;
  }();
  return *device;
}

KivaraNetworkParam Params() { return BenchParams(1, Recorder().port()); }

// The paths (without the query) the recorder received since the last call.
std::vector<std::string> ReceivedPaths() {
  std::vector<std::string> out;
  for (const auto& r : Recorder().RequestLog()) out.push_back(r.path);
  Recorder().ClearRequestLog();
  return out;
}

std::string Join(const std::vector<std::string>& v) {
  std::string out;
  for (const auto& s : v) out += s + " ";
  return out;
}

// A raw login: the requests the library sends for a Cobalt recorder without
// the health check, each answer examined as the library examines it.
bool RawLogin(RawClient& raw, std::string* uid) {
  std::string body;
  if (!raw.Get("/cgi-bin/getinfo.cgi?TEMP=" + Temp(), &body)) return false;
  if (!raw.Get("/cgi-bin/start.cgi?UID=-1&TEMP=" + Temp(), &body)) return false;
  LoginAnswer first = ExamineFirstLoginAnswer(body);
  if (first.outcome == LoginOutcome::kKey) {
    const std::string target = "/cgi-bin/ulogin.cgi?USER=" + EncodeCredential("admin", first.value) +
                               "&PASS=" + EncodeCredential("admin", first.value) + "&KEY=" + first.value +
                               "&TEMP=" + Temp();
    if (!raw.Get(target, &body)) return false;
    first = ExamineSecondLoginAnswer(body);
  }
  if (first.outcome != LoginOutcome::kUid) return false;
  *uid = first.value;
  if (!raw.Get("/cgi-bin/settimeout.cgi?UID=" + *uid + "&TIMEOUT=90&TEMP=" + Temp(), &body)) return false;
  if (!raw.Get("/cgi-bin/status.cgi?UID=" + *uid + "&HTML=sdk_status.html&TEMP=" + Temp(), &body)) return false;
  return raw.Get("/cgi-bin/hdrinfo.cgi?TEMP=" + Temp(), &body);
}

bool RawLogout(RawClient& raw, const std::string& uid) {
  std::string body;
  return raw.Get("/cgi-bin/logout.cgi?UID=" + uid + "&TEMP=" + Temp(), &body);
}

// One synchronous operation: GetAlarmStatus, one status page.
void BM_StatusQuery_Library(benchmark::State& state) {
  CKivara kivara;
  if (kivara.SetParameter(Params()) != 0 || kivara.Login() != 0) return state.SkipWithError("login failed");
  ReceivedPaths();
  long status = 0;
  if (kivara.GetAlarmStatus(&status) != 0) return state.SkipWithError("GetAlarmStatus failed");
  if (ReceivedPaths() != std::vector<std::string>{"/cgi-bin/status.cgi"}) {
    return state.SkipWithError("GetAlarmStatus sent other requests than expected");
  }
  for (auto _ : state) {
    if (kivara.GetAlarmStatus(&status) != 0) return state.SkipWithError("GetAlarmStatus failed");
  }
  kivara.Logout();
}
BENCHMARK(BM_StatusQuery_Library)->UseRealTime();

void BM_StatusQuery_RawCurl(benchmark::State& state) {
  RawClient raw("127.0.0.1", Recorder().port(), "admin", "admin");
  std::string uid;
  if (!RawLogin(raw, &uid)) return state.SkipWithError("raw login failed");
  std::string body;
  for (auto _ : state) {
    if (!raw.Get("/cgi-bin/status.cgi?UID=" + uid + "&HTML=sdk_status.html&TEMP=" + Temp(), &body)) {
      return state.SkipWithError("status request failed");
    }
    benchmark::DoNotOptimize(body.data());
  }
  RawLogout(raw, uid);
}
BENCHMARK(BM_StatusQuery_RawCurl)->UseRealTime();

void BM_RecorderLogin_Library(benchmark::State& state) {
  CKivara kivara;
  if (kivara.SetParameter(Params()) != 0) return state.SkipWithError("parameters refused");
  for (auto _ : state) {
    if (kivara.Login() != 0 || kivara.Logout() != 0) return state.SkipWithError("login or logout failed");
  }
}
BENCHMARK(BM_RecorderLogin_Library)->UseRealTime();

void BM_RecorderLogin_RawSequence(benchmark::State& state) {
  // The raw sequence must be the library's: compared once, path by path,
  // with a session past its first request (which gets the challenge).
  {
    CKivara kivara;
    if (kivara.SetParameter(Params()) != 0 || kivara.Login() != 0 || kivara.Logout() != 0) {
      return state.SkipWithError("library login failed");
    }
    ReceivedPaths();
    if (kivara.Login() != 0 || kivara.Logout() != 0) return state.SkipWithError("library login failed");
    const std::vector<std::string> library = ReceivedPaths();
    RawClient raw("127.0.0.1", Recorder().port(), "admin", "admin");
    std::string uid;
    if (!RawLogin(raw, &uid) || !RawLogout(raw, uid)) return state.SkipWithError("raw login failed");
    const std::vector<std::string> sequence = ReceivedPaths();
    if (sequence != library) {
      std::fprintf(stderr, "library: %s\nraw:     %s\n", Join(library).c_str(), Join(sequence).c_str());
      return state.SkipWithError("the raw sequence differs from the library's");
    }
  }
  RawClient raw("127.0.0.1", Recorder().port(), "admin", "admin");
  for (auto _ : state) {
    std::string uid;
    if (!RawLogin(raw, &uid) || !RawLogout(raw, uid)) return state.SkipWithError("raw login failed");
  }
}
BENCHMARK(BM_RecorderLogin_RawSequence)->UseRealTime();

// The hdrinfo page of the simulated 64-channel recorder, read for every
// channel as the connected-camera query reads it.
const std::string& HeaderPage() {
  static const std::string page = [] {
    RawClient raw("127.0.0.1", Recorder().port(), "admin", "admin");
    std::string body;
    raw.Get("/cgi-bin/hdrinfo.cgi?TEMP=" + Temp(), &body);
    return body;
  }();
  return page;
}

void BM_ChannelPage_SearchPerEntry(benchmark::State& state) {
  const std::string& page = HeaderPage();
  if (page.empty()) return state.SkipWithError("no hdrinfo page");
  for (auto _ : state) {
    for (int32_t channel = 1; channel <= 64; ++channel) {
      char title[kCamTitleSize];
      char model[kCamModelSize];
      int32_t status = 0;
      ReadChannelTitle(page, channel, title);
      ReadChannelModel(page, channel, model, status);
      ReadChannelAddress(page, "", channel, status);
      benchmark::DoNotOptimize(status);
    }
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * page.size()));
}
BENCHMARK(BM_ChannelPage_SearchPerEntry);

void BM_ChannelPage_OnePassIndex(benchmark::State& state) {
  const std::string& page = HeaderPage();
  if (page.empty()) return state.SkipWithError("no hdrinfo page");
  for (auto _ : state) {
    const ChannelEntryIndex index(page);
    for (int32_t channel = 1; channel <= 64; ++channel) {
      char title[kCamTitleSize];
      char model[kCamModelSize];
      int32_t status = 0;
      ReadChannelTitle(index, channel, title);
      ReadChannelModel(index, channel, model, status);
      ReadChannelAddress(index, "", channel, status);
      benchmark::DoNotOptimize(status);
    }
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * page.size()));
}
BENCHMARK(BM_ChannelPage_OnePassIndex);

}  // namespace
}  // namespace tarn::bench

BENCHMARK_MAIN();
