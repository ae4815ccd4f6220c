/*
 * A scripted device for the search tests, with builders for its item lines, a callback that
 * records completions and a session that is already logged in. A start request to search.cgi
 * resets the counters that later state polls and list.cgi requests advance, so each search replays
 * the script from its beginning. Both handlers take the same mutex, because they share the script
 * and those counters. Tests then check the request targets the recorder kept and what the callback
 * stored.
 */
#include "search_fixture.h"

#include <chrono>
#include <cstdio>

namespace tarn::testing {

std::string LongItem(const std::string& start, long f2, const std::string& f3, long f6, const std::string& end,
                     const std::string& duration, long f9) {
  char line[256];
  std::snprintf(line, sizeof(line), "ITEM_DATA=1,%s,%ld,%s,00000,00000,%ld,%s,%s,%ld", start.c_str(), f2, f3.c_str(),
                f6, end.c_str(), duration.c_str(), f9);
  // Zeros go into the first filler field, so the fields that tests check keep their values. With
  // 12-digit times, f2 12, MANUAL, f6 34, 2:05 and f9 56 the line has 70 characters, and one zero
  // makes it long.
  std::string text = line;
  // Long lines are those of more than 70 characters.
  while (text.size() <= 70) text.insert(text.find(",00000") + 1, "0");
  return text;
}

std::string ShortItem(const std::string& start, long f2, const std::string& f3, long f6) {
  char line[128];
  // With a 12-digit start time the line already has at least 33 characters, so the padding below
  // matters only for shorter ones.
  std::snprintf(line, sizeof(line), "ITEM_DATA=1,%s,%ld,%s,0,0,%ld", start.c_str(), f2, f3.c_str(), f6);
  std::string text = line;
  while (text.size() < 30) text.insert(text.find(",0,") + 1, "0");
  return text;
}

SearchDevice::SearchDevice(long device_type, const std::string& model) : recorder_(device_type, model) {
  recorder_.device().SetHandler("/cgi-bin/search.cgi", [this](const sim::ReceivedRequest& r) { return Search(r); });
  recorder_.device().SetHandler("/cgi-bin/list.cgi", [this](const sim::ReceivedRequest& r) { return List(r); });
}

sim::ScriptedAnswer SearchDevice::Search(const sim::ReceivedRequest& request) {
  std::lock_guard<std::mutex> lock(mu_);
  sim::ScriptedAnswer answer;
  const std::string kind = request.QueryValue("KIND");
  if (kind == "EVENT" || kind == "VMD") {
    polls_ = 0;
    page_ = 0;
    result_requests_ = 0;
    answer.body = "OK\r\n";
  } else if (kind == "CLEAR") {
    answer.body = "OK\r\n";
  } else {
    // With running_polls at 2, the first two polls answer STATUS:1 and the third STATUS:0.
    answer.body = polls_++ < script_.running_polls ? "STATUS:1\r\n" : "STATUS:0\r\n";
  }
  return answer;
}

sim::ScriptedAnswer SearchDevice::List(const sim::ReceivedRequest& request) {
  std::lock_guard<std::mutex> lock(mu_);
  sim::ScriptedAnswer answer;
  const std::string page = request.QueryValue("PAGE");
  if (request.QueryValue("HTML") == "sdk_searchstat.html") {
    if (page == "TOP") page_ = 0;
    // PREV moves on through the items: from page 0 to page 1, which starts at item 16.
    if (page == "PREV") ++page_;
    answer.body = page.empty() ? "STATUS:0\r\n" : script_.list_state;
    return answer;
  }
  if (!script_.result_page.empty()) {
    answer.body = script_.result_page;
    return answer;
  }
  // This returns before result_requests_ is advanced, so an unanswered request uses up none of the
  // not-ready answers.
  if (page_ == script_.held_page) {
    answer.fault = sim::Fault::kNoAnswer;
    return answer;
  }
  const bool ready = result_requests_++ >= script_.not_ready_pages;
  const std::string count = script_.item_count.empty() ? std::to_string(script_.items.size()) : script_.item_count;
  // The asterisk is what the parser reads as not ready. Otherwise the count covers the whole
  // search, not this page: 20 items give 20 on both pages, with 16 lines and then 4.
  std::string body = "<HTML>\r\nMAX_ITEM_NO:" + (ready ? count : std::string("*")) + "\r\n";
  if (ready) {
    for (std::size_t i = static_cast<std::size_t>(page_) * 16;
         i < script_.items.size() && i < static_cast<std::size_t>(page_ + 1) * 16; ++i) {
      body += script_.items[i] + "\r\n";
    }
  }
  answer.body = body + "</HTML>\r\n";
  return answer;
}

std::vector<std::string> SearchDevice::SearchTargets() const {
  std::vector<std::string> out;
  for (const std::string& t : recorder_.Targets()) {
    if (t.rfind("/cgi-bin/search.cgi", 0) == 0 || t.rfind("/cgi-bin/list.cgi", 0) == 0) out.push_back(MaskTimes(t));
  }
  return out;
}

std::vector<std::string> SearchDevice::StartTargets() const {
  std::vector<std::string> out;
  for (const std::string& t : SearchTargets()) {
    if (t.find("KIND=EVENT") != std::string::npos || t.find("KIND=VMD") != std::string::npos) out.push_back(t);
  }
  return out;
}

int SearchDevice::Count(const std::string& needle) const {
  int n = 0;
  // Counts requests, not occurrences: a target that holds the needle twice adds one.
  for (const std::string& t : SearchTargets()) n += t.find(needle) != std::string::npos ? 1 : 0;
  return n;
}

long SearchCallback::Add(const char* kind, long count) {
  std::lock_guard<std::mutex> lock(mu_);
  ++calls_;
  kind_ = kind;
  count_ = count;
  thread_ = std::this_thread::get_id();
  cv_.notify_all();
  return 0;
}

bool SearchCallback::WaitFor(int n, int timeout_ms) {
  std::unique_lock<std::mutex> lock(mu_);
  // Calls made before the wait count too, and so do more than n, so a test for exactly one
  // completion must also check Calls().
  return cv_.wait_for(lock, std::chrono::milliseconds(timeout_ms), [&] { return calls_ >= n; });
}

int SearchCallback::Calls() const {
  std::lock_guard<std::mutex> lock(mu_);
  return calls_;
}

std::string SearchCallback::Kind() const {
  std::lock_guard<std::mutex> lock(mu_);
  return kind_;
}

long SearchCallback::LastCount() const {
  std::lock_guard<std::mutex> lock(mu_);
  return count_;
}

std::thread::id SearchCallback::Thread() const {
  std::lock_guard<std::mutex> lock(mu_);
  return thread_;
}

SearchSession::SearchSession(long device_type, const std::string& model, bool real_time)
    : timing(real_time ? SearchTiming{} : FastTiming()), device(device_type, model) {
  kivara.SetParameter(device.recorder().Params());
  // A constructor cannot report a failed login by return value, so it is kept in ok for the test
  // to check.
  ok = kivara.Login() == 0;
  // Drops the requests made by the login, so that a test sees only its own.
  device.recorder().device().ClearRequests();
}

}  // namespace tarn::testing
