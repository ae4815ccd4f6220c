#include "platform/http_auth_memory.h"

namespace tarn {

namespace {
// A session's parameters name one server; a few more entries are allowed for
// parameters that change, and the oldest goes first beyond that.
constexpr std::size_t kMaxSpaces = 8;
}  // namespace

int HttpAuthMemory::Find(std::string_view host, int port) const {
  for (std::size_t i = 0; i < spaces_.size(); ++i) {
    if (spaces_[i].port == port && spaces_[i].host == host) return static_cast<int>(i);
  }
  return -1;
}

bool HttpAuthMemory::BasicAsked(std::string_view host, int port) const {
  std::lock_guard<std::mutex> lock(mu_);
  return Find(host, port) >= 0;
}

void HttpAuthMemory::NoteBasic(std::string_view host, int port) {
  std::lock_guard<std::mutex> lock(mu_);
  if (Find(host, port) >= 0) return;
  if (spaces_.size() >= kMaxSpaces) spaces_.erase(spaces_.begin());
  spaces_.push_back(Space{std::string(host), port});
}

void HttpAuthMemory::Forget(std::string_view host, int port) {
  std::lock_guard<std::mutex> lock(mu_);
  if (int i = Find(host, port); i >= 0) spaces_.erase(spaces_.begin() + i);
}

}  // namespace tarn
