/*
 * Runs one request at a time on the caller's thread while letting another thread stop it. An
 * exchange registers itself on construction, makes its channel in Open, sends requests with Get or
 * Fetch, and leaves the registry on destruction. The registry's lock guards the list, the stop
 * flag and the handing over of the channel, but is not held while a request runs, so StopAll can
 * get in to cancel it.
 */
#include "camera/camera_exchange.h"

#include <algorithm>
#include <new>

#include "core/device_request.h"

namespace tarn {
namespace {

constexpr uint32_t kAborted = 704;

}  // namespace

void ExchangeRegistry::StopAll() {
  std::lock_guard<std::mutex> lock(mu_);
  // Holding the lock for the whole pass keeps the listed exchanges alive: their destructor needs
  // the same lock to leave the list.
  for (CameraExchange* exchange : running_) exchange->StopLocked();
}

void ExchangeRegistry::Add(CameraExchange* exchange) {
  std::lock_guard<std::mutex> lock(mu_);
  running_.push_back(exchange);
}

void ExchangeRegistry::Remove(CameraExchange* exchange) {
  std::lock_guard<std::mutex> lock(mu_);
  running_.erase(std::remove(running_.begin(), running_.end(), exchange), running_.end());
}

CameraExchange::CameraExchange(SessionCore& core, ExchangeRegistry& registry, Fn fn, bool needs_login)
    : core_(core), registry_(registry), fn_(fn) {
  registry_.Add(this);
  // The stop routine leaves the logged-in state before it stops the
  // exchanges: one registered after that sees the state and stops itself.
  if (needs_login && core_.State() != kLoggedIn) {
    std::lock_guard<std::mutex> lock(registry_.mu_);
    StopLocked();
  }
}

CameraExchange::~CameraExchange() {
  // Leaving the registry first means StopAll can no longer reach this exchange while its channel
  // is being closed.
  registry_.Remove(this);
  if (channel_) channel_->Close();
}

void CameraExchange::StopLocked() {
  stopped_ = true;
  stop_.Set();
  if (channel_) channel_->Cancel(1);
}

bool CameraExchange::Stopped() {
  std::lock_guard<std::mutex> lock(registry_.mu_);
  return stopped_;
}

int32_t CameraExchange::Open(int32_t creation_failure) {
  std::unique_ptr<HttpChannel> channel = NewChannel();
  if (!channel) return creation_failure;
  // Opened while still local, so a stop during this finds no channel to cancel; it takes effect
  // below, where stopped_ is read under the lock.
  const uint32_t detail = OpenChannel(*channel, core_.Params());
  if (detail != 0) return ErrorCodeOf(Lead::k2, Stage::k2, fn_, detail);
  std::lock_guard<std::mutex> lock(registry_.mu_);
  channel_ = std::move(channel);
  if (stopped_) channel_->Cancel(1);
  return 0;
}

int32_t CameraExchange::Get(const std::string& path) {
  // Also fails when Open has not succeeded, since channel_ is then null.
  if (!channel_ || Stopped()) return ErrorCodeOf(Lead::k2, Stage::k2, fn_, kAborted);
  const uint32_t detail = RunPath(*channel_, path);
  // A stop that came just before the request began is not lost: the
  // exchange fails even when the request went through.
  if (Stopped()) return ErrorCodeOf(Lead::k2, Stage::k2, fn_, kAborted);
  if (detail != 0) return ErrorCodeOf(Lead::k2, Stage::k2, fn_, detail);
  return 0;
}

int32_t CameraExchange::Fetch(const std::string& path, std::string* body, Lead copy_lead) {
  if (int32_t code = Get(path); code != 0) return code;
  if (channel_->BodyLength() < 1) return ErrorCodeOf(Lead::k2, Stage::k2, fn_, 639);
  try {
    *body = channel_->BodyText();
  } catch (const std::bad_alloc&) {
    return ErrorCodeOf(copy_lead, Stage::k2, fn_, 999);
  }
  return 0;
}

// stopped_ is asked again after a full wait, so a stop at its very end also gives false.
bool CameraExchange::Wait(int ms) { return !stop_.Wait(ms) && !Stopped(); }

}  // namespace tarn
