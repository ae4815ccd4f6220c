/*
 * Carries one request from the session's parameters to an answer body: a channel is created,
 * configured, opened, run, and its result turned into an error number or text. The same parameters
 * can instead be packed for a request on an event loop. CancelSlot links a running request to a
 * stop on another thread, with one mutex guarding both the channel pointer and the cancelled flag.
 */
#include "core/device_request.h"

#include <cstdarg>
#include <cstdio>
#include <new>

#include "platform/clock.h"

namespace tarn {

std::unique_ptr<HttpChannel> NewChannel() {
  try {
    return std::make_unique<HttpChannel>();
  } catch (const std::bad_alloc&) {
    // Only a failed allocation becomes null; another exception would pass through to the caller.
    return nullptr;
  }
}

uint32_t OpenChannel(HttpChannel& channel, const ConnectionParams& params) {
  return OpenChannel(channel, params, params.retry_count, params.retry_time);
}

uint32_t OpenChannel(HttpChannel& channel, const ConnectionParams& params, int32_t retry_count, int32_t retry_time) {
  uint32_t detail =
      channel.SetParams(params.http_url.c_str(), params.http_port, params.http_timeout, params.access_type,
                        params.proxy_name.c_str(), params.proxy_port, retry_count, retry_time);
  if (detail != 0) return detail;
  // Handed over before Open, and only when the session has such a memory.
  if (params.auth_memory) channel.SetAuthMemory(params.auth_memory);
  return channel.Open(params.user_name.c_str(), params.password.c_str());
}

ExchangeSettings ExchangeSettingsOf(const ConnectionParams& params) {
  return ExchangeSettingsOf(params, params.retry_count, params.retry_time);
}

ExchangeSettings ExchangeSettingsOf(const ConnectionParams& params, int32_t retry_count, int32_t retry_time) {
  ExchangeSettings settings;
  HttpRequest& r = settings.request;
  r.host = params.http_url;
  r.port = params.http_port;
  // The parameter is in seconds while the request takes milliseconds.
  r.timeout_ms = ClampSecondsToMs(params.http_timeout);
  r.access = params.access_type;
  r.proxy_host = params.proxy_name;
  r.proxy_port = params.proxy_port;
  r.user = params.user_name;
  r.password = params.password;
  settings.retry_count = retry_count;
  settings.retry_pause_seconds = retry_time;
  settings.auth_memory = params.auth_memory;
  return settings;
}

uint32_t RunPath(HttpChannel& channel, const std::string& path) {
  channel.SetPath(path.c_str());
  return channel.Run();
}

// The flag test and the store share one lock, so a concurrent Cancel either finds the channel here
// or makes this call return false.
bool CancelSlot::Publish(HttpChannel* channel) {
  std::lock_guard<std::mutex> lock(mu_);
  if (cancelled_) return false;
  channel_ = channel;
  return true;
}

// Must come before the channel is destroyed: Cancel uses the pointer under this same lock, so once
// this returns it can no longer reach the channel.
void CancelSlot::Withdraw() {
  std::lock_guard<std::mutex> lock(mu_);
  channel_ = nullptr;
}

void CancelSlot::Cancel() {
  std::lock_guard<std::mutex> lock(mu_);
  cancelled_ = true;
  if (channel_ != nullptr) channel_->Cancel(1);
}

bool CancelSlot::Cancelled() {
  std::lock_guard<std::mutex> lock(mu_);
  return cancelled_;
}

// Clears the flag only; a channel still published stays published.
void CancelSlot::Rearm() {
  std::lock_guard<std::mutex> lock(mu_);
  cancelled_ = false;
}

int32_t FetchPage(const ConnectionParams& params, const std::string& path, Fn fn, std::string* body, CancelSlot* slot) {
  std::unique_ptr<HttpChannel> channel = NewChannel();
  if (!channel) return ErrorCodeOf(Lead::k1, Stage::k1, fn, 903);
  uint32_t detail = OpenChannel(*channel, params);
  if (detail == 0) {
    // The slot is filled after opening, so a Cancel that came earlier has only set the flag and is
    // noticed here.
    if (slot != nullptr && !slot->Publish(channel.get())) {
      detail = 704;  // stopped before the request began
    } else {
      detail = RunPath(*channel, path);
      if (slot != nullptr) slot->Withdraw();
    }
  }
  if (detail != 0) return ErrorCodeOf(Lead::k2, Stage::k2, fn, detail);
  // Checked before the assignment, so an empty answer leaves *body unchanged.
  if (channel->BodyLength() < 1) return ErrorCodeOf(Lead::k2, Stage::k2, fn, 639);
  *body = channel->BodyText();
  return 0;
}

long TempValue() { return static_cast<long>(CalendarSeconds()); }

std::string Format(const char* format, ...) {
  char buffer[1024];
  va_list args;
  va_start(args, format);
  int n = std::vsnprintf(buffer, sizeof(buffer), format, args);
  va_end(args);
  if (n < 0) return {};
  // The count n excludes the terminator: 1023 characters fit the buffer, 1024 need the second
  // pass.
  if (static_cast<std::size_t>(n) < sizeof(buffer)) return std::string(buffer, static_cast<std::size_t>(n));
  std::string out(static_cast<std::size_t>(n), '\0');
  // The first pass used up the argument list, so it is started again. The size passed includes the
  // terminator, which lands on the string's own closing NUL.
  va_start(args, format);
  std::vsnprintf(out.data(), out.size() + 1, format, args);
  va_end(args);
  return out;
}

}  // namespace tarn
