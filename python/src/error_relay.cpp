/*
 * Failures are held per thread, so no lock is needed. Scopes form a linked stack through outer_,
 * while a worker's error waits in a single slot until a completion takes it.
 */
#include "error_relay.h"

#include <kivara/kivara_values.h>

namespace tarn::py {
namespace {

thread_local CallScope* t_innermost = nullptr;

struct WorkerFailure {
  const void* session = nullptr;
  Failure failure;
};
thread_local WorkerFailure t_worker;

}  // namespace

CallScope::CallScope(const void* session, bool quiet)
    : session_(session), quiet_(quiet), outer_(t_innermost) { t_innermost = this; }

// Scopes must end in reverse order on their own thread, or t_innermost would point to a dead
// scope.
CallScope::~CallScope() { t_innermost = outer_; }

CallScope* CallScope::Current(const void* session) {
  for (CallScope* scope = t_innermost; scope != nullptr; scope = scope->outer_) {
    if (scope->session_ == session) return scope;
  }
  return nullptr;
}

void CallScope::Record(long code, const char* text) { failure_ = Failure{code, text != nullptr ? text : ""}; }

void RecordWorkerFailure(const void* session, long code, const char* text) {
  // A later error overwrites an unclaimed one, even from another session.
  t_worker.session = session;
  t_worker.failure = Failure{code, text != nullptr ? text : ""};
}

std::optional<Failure> TakeWorkerFailure(const void* session, long function, long other_function) {
  std::optional<Failure> taken;
  if (t_worker.session == session) {
    const long fn = FunctionOf(t_worker.failure.code);
    if (fn == function || fn == other_function) taken = std::move(t_worker.failure);
  }
  // Clearing after a mismatch too keeps an old error from being attached to a later completion.
  t_worker = WorkerFailure{};
  return taken;
}

long FunctionOf(long code) { return kivara::error_function(code); }

}  // namespace tarn::py
