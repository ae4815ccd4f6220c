// Which failure belongs to which call. The library reports every error to
// the error listener on the thread that met it: before a failing call
// returns on the caller's thread, and just before the completion call on a
// worker thread. The binding reads failures from there, per thread, rather
// than from the session's last-error record, which every thread of the
// session shares (its last writer wins).
#ifndef TARN_PYTHON_ERROR_RELAY_H_
#define TARN_PYTHON_ERROR_RELAY_H_

#include <optional>
#include <string>

namespace tarn::py {

// An error as the library reported it.
struct Failure {
  long code = 0;  // the positive eight-digit error number
  std::string text;
};

// Marks the current thread as inside one call into a session for as long as
// it lives; scopes nest (a listener on a library thread may call in again).
class CallScope {
 public:
  // A quiet scope keeps its errors from the application's error callable
  // (a probe whose refusals are expected).
  explicit CallScope(const void* session, bool quiet = false);
  ~CallScope();
  CallScope(const CallScope&) = delete;
  CallScope& operator=(const CallScope&) = delete;

  // The innermost scope of this session on the current thread, or null.
  static CallScope* Current(const void* session);

  void Record(long code, const char* text);
  // The last error reported during the call.
  const std::optional<Failure>& failure() const { return failure_; }
  bool quiet() const { return quiet_; }

 private:
  const void* session_;
  bool quiet_;
  CallScope* outer_;
  std::optional<Failure> failure_;
};

// A worker thread's error, kept for the completion call that follows it on
// the same thread. Take returns it when it came from one of the functions
// named (the library's function numbers) and forgets it either way.
void RecordWorkerFailure(const void* session, long code, const char* text);
std::optional<Failure> TakeWorkerFailure(const void* session, long function, long other_function);

// The function number of an error number ("(Login)" is 2, ...).
long FunctionOf(long code);

}  // namespace tarn::py

#endif  // TARN_PYTHON_ERROR_RELAY_H_
