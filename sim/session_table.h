// The login sessions of a simulated recorder: login keys handed out by the
// first login request, UIDs with their idle time-out, and sessions that the
// device has ended itself (forced logout). Not thread-safe: the device model
// guards it with its own mutex.
#ifndef TARN_SIM_SESSION_TABLE_H_
#define TARN_SIM_SESSION_TABLE_H_

#include <chrono>
#include <cstddef>
#include <map>
#include <random>
#include <string>

namespace tarn::sim {

class SessionTable {
 public:
  using Clock = std::chrono::steady_clock;

  static constexpr int kDefaultTimeoutSeconds = 90;
  static constexpr std::size_t kKeyLength = 15;  // the longest key a client holds
  static constexpr std::size_t kUidLength = 16;  // the longest UID a client holds

  enum class Lookup { kValid, kForcedOut, kUnknown };

  SessionTable();

  // A fresh login key, valid for one login attempt within a minute.
  std::string IssueKey();
  // Whether the key was issued and not used yet; it is used up either way.
  bool TakeKey(const std::string& key);

  // Opens a session and returns its UID.
  std::string Open();
  // Looks the UID up; a valid session counts as used now.
  Lookup Touch(const std::string& uid);
  // Sets the idle time-out of a valid session; false for any other UID.
  bool SetTimeout(const std::string& uid, int seconds);
  // Ends the session (valid or forced out); false when there is none.
  bool Close(const std::string& uid);

  // The session becomes forced out; false when it is not open.
  bool ForceOut(const std::string& uid);
  // Every open session becomes forced out.
  void ForceLogoutAll();
  // Every session and key is dropped, as if all had been idle too long.
  void ExpireAll();

  std::size_t valid_count() const;
  std::size_t forced_count() const;

 private:
  struct Session {
    Clock::time_point last_used;
    int timeout_seconds = kDefaultTimeoutSeconds;
    bool forced_out = false;
  };

  std::string RandomText(std::size_t length);
  void DropExpired(Clock::time_point now);

  std::mt19937_64 random_;
  std::map<std::string, Session> sessions_;
  std::map<std::string, Clock::time_point> keys_;  // key -> when issued
};

}  // namespace tarn::sim

#endif  // TARN_SIM_SESSION_TABLE_H_
