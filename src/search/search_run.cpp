// The course of one search over its own channel: the start request, the
// status poll, paging through the result pages and the three endings.
#include <string>

#include "core/device_request.h"
#include "core/device_type.h"
#include "platform/clock.h"
#include "platform/debug_trace.h"
#include "search/result_page.h"
#include "search/search_service.h"

namespace tarn {

class SearchService::Run {
 public:
  Run(SearchService& s, Fn fn) : s_(s), fn_(fn), uid_(s.core_.Uid()), device_type_(s.core_.DeviceType()) {}

  ~Run() {
    std::lock_guard<std::mutex> lock(s_.mu_);
    s_.channel_ = nullptr;
  }

  int32_t Go() {
    channel_ = NewChannel();
    if (!channel_) return ErrorCodeOf(Lead::k1, Stage::k1, fn_, 903);
    {
      std::lock_guard<std::mutex> lock(s_.mu_);
      s_.channel_ = channel_.get();
    }
    if (uint32_t detail = OpenChannel(*channel_, s_.core_.Params()); detail != 0) return Failure(detail);
    if (EndRequested()) return End(Ending::kCancel, 0);
    if (uint32_t detail = RunPath(*channel_, StartPath()); detail != 0) {
      return EndRequested() ? End(Ending::kCancel, 0) : Failure(detail);
    }
    channel_->SetPath(SearchStatusPath(uid_, TempValue()).c_str());
    if (int32_t code = Poll(); code != 0) return End(Ending::kError, code);
    if (s_.woken_.load()) return End(Ending::kCancel, 0);
    int empty_pages = 0;
    for (bool first = true;; first = false) {
      const int32_t before = s_.items_read_.load();
      const int32_t code = FetchPage(first);
      if (s_.woken_.load()) return End(Ending::kCancel, 0);
      if (code != 0) return End(Ending::kError, code);
      if (s_.items_read_.load() >= s_.items_to_read_.load()) break;
      // A device that keeps sending pages without the items it announced
      // ends the search after a few pages in a row.
      empty_pages = s_.items_read_.load() == before ? empty_pages + 1 : 0;
      if (empty_pages >= s_.timing_.empty_page_limit) return End(Ending::kError, Error(709));
    }
    return End(Ending::kNormal, 0);
  }

 private:
  int32_t Error(uint32_t detail) const { return ErrorCodeOf(Lead::k2, Stage::k2, fn_, detail); }
  // A request failure; one that a cancel or the stop routine caused ends
  // the search as cancelled, with nothing reported.
  int32_t Failure(uint32_t detail) { return EndRequested() ? End(Ending::kCancel, 0) : Error(detail); }

  bool EndRequested() {
    std::lock_guard<std::mutex> lock(s_.mu_);
    return s_.end_requested_;
  }

  std::string StartPath() const {
    const long temp = TempValue();
    if (s_.kind_.load() == kVmd) {
      return VmdStartPath(device_type_, s_.core_.Identity().model_id, s_.vmd_, uid_, temp);
    }
    return EventStartPath(device_type_, s_.event_, uid_, temp);
  }

  // The whole body of the last answer; 639 when it is empty.
  uint32_t ReadAnswer(std::string* answer) const {
    if (channel_->BodyLength() < 1) return 639;
    *answer = channel_->BodyText();
    return answer->empty() ? 999 : 0;
  }

  // Runs the path currently set on the channel until the device reports the
  // search finished. Returns 0 when finished or woken (woken_ set), else the
  // error number.
  int32_t Poll() {
    const int64_t begin = MonotonicMs();
    {
      std::lock_guard<std::mutex> lock(s_.mu_);
      s_.wake_.Reset();
      if (s_.wake_pending_) s_.wake_.Set();
      s_.polling_ = true;
      s_.ended_cv_.notify_all();
    }
    struct PollEnd {
      SearchService& s;
      ~PollEnd() {
        std::lock_guard<std::mutex> lock(s.mu_);
        s.polling_ = false;
      }
    } poll_end{s_};
    for (;;) {
      if (MonotonicMs() - begin > s_.timing_.poll_limit_ms) {
        Trace("SEARCH_STATUS_CGI_TIMEOUT");
        return Error(709);
      }
      if (s_.wake_.Wait(s_.timing_.poll_step_ms)) {
        s_.woken_.store(true);
        return 0;
      }
      if (uint32_t detail = channel_->Run(); detail != 0) {
        if (EndRequested()) {
          s_.woken_.store(true);
          return 0;
        }
        return Error(detail);
      }
      std::string answer;
      if (uint32_t detail = ReadAnswer(&answer); detail != 0) return Error(detail);
      switch (ReadSearchState(answer)) {
        case SearchState::kFinished:
          return 0;
        case SearchState::kRunning:
          break;
        case SearchState::kUnknown:
          return Error(639);
      }
    }
  }

  // One request and its answer; a request that a cancel or the stop routine
  // aborted counts as a wake.
  int32_t Fetch(const std::string& path, std::string* answer) {
    if (EndRequested()) {
      s_.woken_.store(true);
      return 0;
    }
    if (uint32_t detail = RunPath(*channel_, path); detail != 0) {
      if (EndRequested()) {
        s_.woken_.store(true);
        return 0;
      }
      return Error(detail);
    }
    if (uint32_t detail = ReadAnswer(answer); detail != 0) return Error(detail);
    return 0;
  }

  // The first or the next page of the device's list and its result page.
  int32_t FetchPage(bool first) {
    std::string answer;
    const std::string path = first ? FirstPagePath(uid_, TempValue()) : NextPagePath(uid_, TempValue());
    if (int32_t code = Fetch(path, &answer); code != 0 || s_.woken_.load()) return code;
    switch (ReadSearchState(answer)) {
      case SearchState::kFinished:
        break;
      case SearchState::kRunning:
        channel_->SetPath(ListStatusPath(uid_, TempValue()).c_str());
        if (int32_t code = Poll(); code != 0 || s_.woken_.load()) return code;
        break;
      case SearchState::kUnknown:
        return Error(639);
    }
    for (int attempt = 0;; ++attempt) {
      if (int32_t code = Fetch(ResultPagePath(uid_, TempValue()), &answer); code != 0 || s_.woken_.load()) {
        return code;
      }
      const ResultPage page = ParseResultPage(answer, s_.items_to_read_.load(), s_.items_read_.load());
      if (page.detail != 0) return Error(page.detail);
      if (!page.not_ready) {
        Deliver(page);
        return 0;
      }
      // A page that never becomes ready ends the search after a bounded
      // number of attempts; a cancel or the stop routine ends the pause at
      // once.
      if (attempt + 1 >= s_.timing_.not_ready_attempts) return Error(709);
      if (s_.stop_pause_.Wait(s_.timing_.not_ready_pause_ms)) {
        s_.woken_.store(true);
        return 0;
      }
    }
  }

  void Deliver(const ResultPage& page) {
    if (page.has_total) s_.items_to_read_.store(page.total);
    for (const KivaraSearchResultEx& item : page.items) {
      if (s_.kind_.load() == kEvent) {
        if (s_.result_ != nullptr) s_.result_->AddResult(PlainResult(item));
      } else if (s_.result_ex_ != nullptr) {
        s_.result_ex_->AddResult(item);
      }
      s_.items_read_.fetch_add(1);
    }
  }

  // The clear request of a Brisk recorder; its result is not used.
  void Clear() { RunPath(*channel_, ClearPath(uid_, TempValue())); }

  int32_t End(Ending ending, int32_t code) {
    {
      std::lock_guard<std::mutex> lock(s_.mu_);
      s_.ending_ = true;
    }
    switch (ending) {
      case Ending::kNormal:
      case Ending::kError:
        if (device_type_ == kBrisk) Clear();
        break;
      case Ending::kCancel:
        if (device_type_ == kBrisk && s_.cancelled_.exchange(false)) Clear();
        break;
    }
    {
      std::lock_guard<std::mutex> lock(s_.mu_);
      s_.channel_ = nullptr;
    }
    channel_.reset();
    return code;
  }

  SearchService& s_;
  const Fn fn_;
  const std::string uid_;
  const int32_t device_type_;
  std::unique_ptr<HttpChannel> channel_;
};

int32_t SearchService::RunSearch(Fn fn) {
  Run run(*this, fn);
  return run.Go();
}

}  // namespace tarn
