/*
 * Stands in for a recorder or camera whose answers are good until a test breaks one of them. The
 * constructor fills a table of good pages keyed by path and HTML value, and registers a handler
 * for each path that looks pages up there. Clients connect through a gate, so Break can fault the
 * connection at the gate or store one scripted answer that the handler gives in place of the good
 * page. Heal undoes both kinds. The stored fault is shared between the test and the handlers under
 * mu_, while the table is read without a lock and so must not change once it is served.
 */
#include "faults/fault_rig.h"

#include <chrono>
#include <cstdio>
#include <thread>

#include "sim/basic_auth.h"
#include "sim/device_model.h"
#include "support/kivara_test_util.h"
#include "support/scripted_recorder.h"

namespace tarn::testing {
namespace {

// The time-out that Params gives the client, in milliseconds, so that the delays in AnswerFor
// follow it when it changes.
constexpr int kTimeoutMs = kTimeoutSeconds * 1000;

std::string HeaderInfo(int channels) {
  std::string page;
  char line[128];
  for (int ch = 1; ch <= channels; ++ch) {
    // The channel is padded to two digits in the keys but not in the values: channel 3 gives
    // CAM_TITLE_03CH=Gate 3. Channel 16 makes 72 characters, well inside the buffer; snprintf
    // would cut a longer text without a word.
    std::snprintf(line, sizeof line,
                  "CAM_TITLE_%02dCH=Gate %d\r\nCAM_MODEL_%02dCH=CM-104\r\nCAM_ADD_%02dCH=192.0.2.%d\r\n", ch, ch, ch,
                  ch, ch);
    page += line;
  }
  return page;
}

// Bytes from a fixed generator: every value but those that would spell a key
// by chance (letters and '='/':' are left out).
std::string Garbage(std::size_t size) {
  std::string out;
  // Must not be zero: shifts and xors of zero stay zero, and each byte would then be NUL. The
  // fixed start gives the same bytes on every run.
  uint32_t state = 0x2545f491u;
  while (out.size() < size) {
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    const char c = static_cast<char>(state & 0xff);
    // Skipped bytes do not count towards size, so the loop runs on until size bytes are kept.
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '=' || c == ':') continue;
    out += c;
  }
  return out;
}

// A page as the simulated device of the family writes it.
std::string SimulatedPage(long device_type, const char* model, int summer_time, const std::string& target) {
  sim::DeviceConfig config;
  // The cast is unchecked: device_type has to be the number of the Family enumerator that is
  // meant.
  config.family = static_cast<sim::Family>(device_type);
  config.model_text = model;
  sim::DeviceModel device(config);
  device.SetTimeZoneIndex(12);
  device.SetSummerTime(summer_time);
  // A summer period that holds the clock of AsStatusPage (26/12/22 17:05).
  device.SetSummerPeriod(1, "2612010000", "2612312359");
  sim::ReceivedRequest request;
  request.method = "GET";
  request.target = target;
  const std::size_t q = target.find('?');
  // Without a '?' q is npos, and substr then takes the whole target as the path.
  request.path = target.substr(0, q);
  request.query = q == std::string::npos ? "" : target.substr(q + 1);
  // The credentials come from the same config the device was built with, so the two agree whatever
  // its defaults are.
  request.headers.emplace("Authorization", "Basic " + sim::Base64Encode(config.user + ":" + config.password));
  return device.Handle(request).body;
}

sim::ScriptedAnswer StatusAnswer(int status, const char* text) {
  sim::ScriptedAnswer a;
  a.status = status;
  a.body = std::string(text) + "\r\n";
  return a;
}

// Starts from the good page and changes only what the fault needs; the status faults drop that
// page and return a short text. The two gate faults leave it unchanged, because Break deals with
// them before it gets here.
sim::ScriptedAnswer AnswerFor(DeviceFault fault, const std::string& good) {
  sim::ScriptedAnswer a;
  a.body = good;
  switch (fault) {
    case DeviceFault::kSilence:
      a.fault = sim::Fault::kNoAnswer;
      break;
    case DeviceFault::kDelay:
      a.fault = sim::Fault::kDelay;
      a.delay_ms = kTimeoutMs + 500;
      break;
    case DeviceFault::kCloseMidBody:
      a.fault = sim::Fault::kCloseMidBody;
      break;
    case DeviceFault::kTrickleSlow:
      // Every good answer has at least four bytes: three pauses outlast the
      // time-out.
      a.fault = sim::Fault::kTrickle;
      // One byte a piece makes each pause shorter than the time-out while their sum is longer.
      // With a time-out of 3000 ms a pause would be 1100 ms, and three of them 3300 ms. Only a
      // limit on the whole answer notices this, not one on a single read.
      a.piece_bytes = 1;
      a.delay_ms = kTimeoutMs / 3 + 100;
      break;
    case DeviceFault::kTrickleFast:
      a.fault = sim::Fault::kTrickle;
      // The whole good page still arrives, but cut every seven bytes, so keys and line ends can be
      // split between reads.
      a.piece_bytes = 7;
      a.delay_ms = 1;
      break;
    case DeviceFault::kGarbage:
      a.body = Garbage(3000);
      break;
    case DeviceFault::kOversizedTail:
      a.body = good + std::string(150000, 'x');
      break;
    case DeviceFault::kOversizedHead:
      // The line end keeps the first line of the good page from being glued to the filler.
      a.body = std::string(110000, 'x') + "\r\n" + good;
      break;
    case DeviceFault::kNulLead:
      // Code that takes the body for a C string finds it empty, although the good page follows the
      // 16 NUL bytes.
      a.body = std::string(16, '\0') + good;
      break;
    case DeviceFault::k401:
      return StatusAnswer(401, "Unauthorized");
    case DeviceFault::k403:
      return StatusAnswer(403, "Forbidden");
    case DeviceFault::k404:
      return StatusAnswer(404, "Not Found");
    case DeviceFault::k500:
      return StatusAnswer(500, "Internal Server Error");
    case DeviceFault::k302:
    case DeviceFault::k302Elsewhere:  // the target is added by the rig
      return StatusAnswer(302, "Found");
    case DeviceFault::k503:
      return StatusAnswer(503, "Service Unavailable");
    case DeviceFault::kRefused:
    case DeviceFault::kReset:
      break;
  }
  return a;
}

}  // namespace

// There is no default case, so a compiler that checks enum switches can point out a new fault
// without a name. The last return serves values outside the listed cases.
const char* FaultName(DeviceFault fault) {
  switch (fault) {
    case DeviceFault::kSilence:
      return "Silence";
    case DeviceFault::kDelay:
      return "DelayPastTimeout";
    case DeviceFault::kCloseMidBody:
      return "CloseMidBody";
    case DeviceFault::kTrickleSlow:
      return "TrickleSlow";
    case DeviceFault::kTrickleFast:
      return "TrickleFast";
    case DeviceFault::kGarbage:
      return "Garbage";
    case DeviceFault::kOversizedTail:
      return "OversizedTail";
    case DeviceFault::kOversizedHead:
      return "OversizedHead";
    case DeviceFault::kNulLead:
      return "NulLead";
    case DeviceFault::k401:
      return "Status401";
    case DeviceFault::k403:
      return "Status403";
    case DeviceFault::k404:
      return "Status404";
    case DeviceFault::k500:
      return "Status500";
    case DeviceFault::k302:
      return "Status302";
    case DeviceFault::k302Elsewhere:
      return "Status302Elsewhere";
    case DeviceFault::k503:
      return "Status503";
    case DeviceFault::kRefused:
      return "Refused";
    case DeviceFault::kReset:
      return "ResetAtAccept";
  }
  return "Unknown";
}

std::vector<DeviceFault> AllFaults() {
  std::vector<DeviceFault> out;
  // Counts on kSilence being the first enumerator, kReset the last, and no gaps between them. A
  // new fault has to be put between these two to be included.
  for (int f = static_cast<int>(DeviceFault::kSilence); f <= static_cast<int>(DeviceFault::kReset); ++f) {
    out.push_back(static_cast<DeviceFault>(f));
  }
  return out;
}

// Both gates are built from device_.port(), so device_ must be declared before them in the class;
// members are initialised in the order of declaration, not in that of this list.
FaultRig::FaultRig(long device_type, const char* model, int summer_time)
    : device_type_(device_type), gate_(device_.port()), forward_gate_(device_.port()) {
  // Types 0, 1 and 4 get the recorder pages and any other type the camera pages; the two sets use
  // different paths.
  const bool recorder = device_type == 0 || device_type == 1 || device_type == 4;
  const std::string ok = "OK\r\n";
  if (recorder) {
    // A model outside the model table is known by its NAME= entry.
    good_[Key("/cgi-bin/getinfo.cgi", "")] = RecorderInfoPage(device_type, model) + "NAME=" + model + "\r\n";
    good_[Key("/cgi-bin/start.cgi", "")] = KeyAnswer("K3y");
    good_[Key("/cgi-bin/ulogin.cgi", "")] = UidAnswer("UID0001");
    for (const char* path : {"/cgi-bin/settimeout.cgi", "/cgi-bin/logout.cgi", "/cgi-bin/alarm.cgi", "/cgi-bin/rec.cgi",
                             "/cgi-bin/camctl.cgi"}) {
      good_[Key(path, "")] = ok;
    }
    good_[Key("/cgi-bin/status.cgi", "sdk_status.html")] =
        "SYSPSDADDR:1234\r\nALARMSRC:3\r\nALARMMSG:5\r\nALARMIND:" + std::to_string(kGoodAlarmIndication) + "\r\n";
    std::vector<int> recording(16, 0);
    recording[1] = 1;
    good_[Key("/cgi-bin/status.cgi", "as_status.html")] = AsStatusPage(recording);
    good_[Key("/cgi-bin/hdrinfo.cgi", "")] = HeaderInfo(16);
    good_[Key("/cgi-bin/netinfo.cgi", "netinfo.html")] = "<TD>\"192.0.2.1\"</TD><TD>\"192.0.2.2\"</TD>\r\n";
    // A search that has finished at its first poll, with one item.
    good_[Key("/cgi-bin/search.cgi", "")] = ok;
    good_[Key("/cgi-bin/search.cgi", "sdk_searchstat.html")] = "STATUS:0\r\n";
    good_[Key("/cgi-bin/list.cgi", "sdk_searchstat.html")] = "STATUS:0\r\n";
    good_[Key("/cgi-bin/list.cgi", "sdk_searchrslt.html")] =
        "<HTML>\r\nMAX_ITEM_NO:1\r\nITEM_DATA=1,090315080559,1,MANUAL,0,0,4\r\n</HTML>\r\n";
    // The key holds no query, so this one page, made with FILE=1, answers the path whatever the
    // query asks for.
    good_[Key("/cgi-bin/as_getinfo.cgi", "")] =
        SimulatedPage(device_type, model, summer_time, "/cgi-bin/as_getinfo.cgi?FILE=1");
    good_[Key("/cgi-bin/loglist.cgi", "sdk_accesslog.html")] =
        "<HTML>\r\n<BODY>\r\n_LOG_NO:2\r\n"
        "\"2\",\"2026/12/23 11:06:07\",\"1\",\"USER LOGIN\",\"+00:00\"<BR>\r\n"
        "\"1\",\"2026/11/30 08:00:12\",\"1\",\"USER LOGIN\",\"+00:00\"<BR>\r\n</BODY>\r\n</HTML>\r\n";
    // The camera of channel 1 is forwarded to a port of its own, which
    // leads to this device through a second gate.
    good_[Key("/cgi-bin/nwportforward.cgi", "sdk_portforwarding.html")] =
        "PORTFWSWITCH=1\r\nPORTFW001=" + std::to_string(forward_gate_.port()) + "\r\nPORTFW002=0\r\n";
    for (const char* path : {"/cgi-bin/camposiset", "/cgi-bin/directctrl.cgi"}) good_[Key(path, "")] = ok;
  } else {
    good_[Key("/cgi-bin/getinfo", "")] = CameraInfoPage(std::string("KV-") + model) + "sAUX=open\r\n";
    good_[Key("/cgi-bin/setdata", "")] = SimulatedPage(device_type, model, summer_time, "/cgi-bin/setdata");
    good_[Key("/cgi-bin/absget", "")] = "PAN=" + std::to_string(kGoodPan) + "&TILT=-45&ZOOM=100&FOCUS=500&\r\n";
    for (const char* path :
         {"/cgi-bin/absctrl", "/cgi-bin/pioctrl", "/cgi-bin/alarm_reset", "/cgi-bin/camctrl", "/cgi-bin/set_mpeg",
          "/cgi-bin/set_basic", "/cgi-bin/select_user", "/cgi-bin/ledctrl", "/cgi-bin/directctrl"}) {
      good_[Key(path, "")] = ok;
    }
  }
  // Cuts the '#' part off, since handlers go by path alone. A path with several keys, such as
  // status.cgi, is registered once for each, with handlers that behave the same.
  for (const auto& [key, body] : good_) Serve(key.substr(0, key.find('#')));
}

// Joins the two as in "/cgi-bin/status.cgi#sdk_status.html". A '#' is not sent in an HTTP request
// target, so it can mark the border.
std::string FaultRig::Key(const std::string& path, const std::string& html) {
  return html.empty() ? path : path + "#" + html;
}

void FaultRig::Serve(const std::string& path) {
  // The handler keeps this, so the rig must stay at its address for as long as device_ can call
  // it.
  device_.SetHandler(path, [this, path](const sim::ReceivedRequest& request) {
    const std::string html = request.QueryValue("HTML");
    std::string key = Key(path, html);
    // An HTML value with no page of its own falls back to the bare path: alarm.cgi gives its OK
    // for any value. A path with only HTML keys, such as status.cgi, ends in the 404 below.
    if (good_.count(key) == 0) key = Key(path, "");
    {
      std::lock_guard<std::mutex> lock(mu_);
      // A fault set without an HTML value equals the path and so hits all pages under it: breaking
      // search.cgi also breaks its sdk_searchstat.html poll. A fault with one hits that page
      // alone.
      if (!faulted_key_.empty() && (faulted_key_ == key || faulted_key_ == path) &&
          request.query.find(faulted_query_) != std::string::npos) {
        // The copy is made while the lock is held, so a Break at the same moment cannot mix two
        // answers.
        return fault_answer_;
      }
    }
    auto it = good_.find(key);
    sim::ScriptedAnswer answer;
    if (it == good_.end()) {
      answer.status = 404;
      answer.body = "Not Found\r\n";
    } else {
      answer.body = it->second;
    }
    return answer;
  });
}

KivaraNetworkParam FaultRig::Params() const {
  // The client is sent to the gate, not to the device's own port; otherwise refused and reset
  // connections could not be produced.
  KivaraNetworkParam p = DefaultParams(device_type_, gate_.port());
  p.HttpTimeOut = kTimeoutSeconds;
  p.RetryCount = kRetryCount;
  p.RetryTime = kRetryPauseSeconds;
  return p;
}

// A gate fault hits the whole connection and ignores path, html and query_has; forwarded chooses
// the gate and matters to these faults only. For the others, path and html must name a key of the
// good table, as the handler compares keys after its fallback. A null query_has sets no condition
// on the query. A new scripted fault replaces the last one.
void FaultRig::Break(DeviceFault fault, const std::string& path, const char* html, const char* query_has,
                     bool forwarded) {
  sim::TcpGate& gate = forwarded ? forward_gate_ : gate_;
  if (fault == DeviceFault::kRefused) {
    gate.SetMode(sim::TcpGate::Mode::kRefuse);
    return;
  }
  if (fault == DeviceFault::kReset) {
    gate.SetMode(sim::TcpGate::Mode::kReset);
    return;
  }
  const std::string key = Key(path, html == nullptr ? "" : html);
  auto it = good_.find(key);
  const std::string good = it == good_.end() ? std::string() : it->second;
  sim::ScriptedAnswer answer = AnswerFor(fault, good);
  if (fault == DeviceFault::k302Elsewhere) {
    sim::ScriptedAnswer right;
    right.body = good;
    // The second server gives the good page, so a client that follows the redirect ends up with
    // the normal body from the wrong place.
    elsewhere_.SetDefaultAnswer(right);
    answer.headers.emplace_back("Location", "http://127.0.0.1:" + std::to_string(elsewhere_.port()) + path);
  }
  // Key, query and answer change under one lock, so that no request sees the key of one fault with
  // the answer of another.
  std::lock_guard<std::mutex> lock(mu_);
  faulted_key_ = key;
  faulted_query_ = query_has == nullptr ? "" : query_has;
  fault_answer_ = answer;
}

void FaultRig::Heal() {
  gate_.SetMode(sim::TcpGate::Mode::kPass);
  forward_gate_.SetMode(sim::TcpGate::Mode::kPass);
  std::lock_guard<std::mutex> lock(mu_);
  // An empty key is enough to switch the fault off, since the handler and IsFaulted test it first;
  // the old query and answer stay behind unused.
  faulted_key_.clear();
}

// Looks before it checks the time, so even a time-out of 0 gets one look. With 50 it looks at 0,
// 20, 40 and 60 ms. Only the sleeps are counted, so the real wait can be somewhat longer.
bool FaultRig::WaitForTargets(const std::string& path, std::size_t n, int timeout_ms) const {
  for (int waited = 0;; waited += 20) {
    std::size_t count = 0;
    // Compares the whole part before '?', so a longer path that merely begins with this one is not
    // counted.
    for (const std::string& target : device_.Targets()) count += target.compare(0, target.find('?'), path) == 0;
    if (count >= n) return true;
    if (waited >= timeout_ms) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

// Applies the handler's matching to a recorded target as plain text, against the fault set now;
// after Heal it is false for all targets. Gate faults never set the key, so they do not show here.
bool FaultRig::IsFaulted(const std::string& target) const {
  std::lock_guard<std::mutex> lock(mu_);
  if (faulted_key_.empty()) return false;
  const std::size_t q = target.find('?');
  const std::string path = target.substr(0, q);
  const std::size_t hash = faulted_key_.find('#');
  // The search starts at the '?', so the same text in the path does not count.
  if (q != std::string::npos && target.find(faulted_query_, q) == std::string::npos) return false;
  if (q == std::string::npos && !faulted_query_.empty()) return false;
  if (hash == std::string::npos) return path == faulted_key_;
  // For the key "/cgi-bin/list.cgi#sdk_searchrslt.html" the path must be the part before '#', and
  // the query must hold "HTML=sdk_searchrslt.html".
  const std::string html = "HTML=" + faulted_key_.substr(hash + 1);
  return path == faulted_key_.substr(0, hash) && q != std::string::npos && target.find(html, q) != std::string::npos;
}

}  // namespace tarn::testing
