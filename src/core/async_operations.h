// Asynchronous camera, alarm and recording operations: one record per call,
// kept in its kind's list from its start until a later purge finds it
// finished; one worker thread per record, at most kMaxOutstanding records
// per session at a time.
//
// A worker holds the session's keep-alive reference, so that a completion
// call that stops or destroys the session finishes safely; the waits of a
// stop never wait for the calling worker's own record.
#ifndef TARN_CORE_ASYNC_OPERATIONS_H_
#define TARN_CORE_ASYNC_OPERATIONS_H_

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <string>

#include "core/session_core.h"
#include "core/thread_mark.h"
#include "platform/thread.h"
#include "transport/http_channel.h"

namespace tarn {

enum class AsyncKind { kCamOperation = 0, kAlarmOperation = 1, kRecControl = 2 };
constexpr int kAsyncKinds = 3;

struct AsyncRecord {
  std::string path;        // the request; empty when there is nothing to send
  int32_t values[3] = {};  // the caller's record members the worker needs
  int32_t forwarded_port = 0;

  // Owned by the lists.
  std::atomic<bool> finished{false};
  HttpChannel* channel = nullptr;  // guarded by the kind's list lock
  bool cancelled = false;          // guarded by the kind's list lock
  Thread worker;
  ThreadMark mark;  // the worker's, for the stops of other threads
};

class AsyncOperations {
 public:
  // Operations of all kinds whose worker has not yet finished. Beyond it an
  // asynchronous call fails with 902 and starts nothing: enough for every
  // channel of the largest recorder to have an operation in flight, far
  // below what would exhaust threads or memory.
  static constexpr int kMaxOutstanding = 64;

  // The worker's request: returns 0 or the error number to notify.
  using Work = std::function<int32_t(AsyncRecord&)>;
  // The completion call, made with no library lock held.
  using Completion = std::function<void(const AsyncRecord&)>;

  explicit AsyncOperations(SessionCore& core) : core_(core) {}
  ~AsyncOperations();

  // Removes and frees the finished records of kind, keeping the order of the
  // others.
  void PurgeFinished(AsyncKind kind);

  // Lists record and starts its worker: work, then (whatever its result)
  // completion, exactly once. A failure, or an exception escaping either, is
  // notified with fn. Returns 0, or the error number when nothing was
  // started (the record is then freed): 601 when the session is no longer
  // logged in, 902 when kMaxOutstanding workers are running or the worker
  // cannot be started. The state is checked under the list lock, so a stop,
  // which changes the state before it cancels the lists, either finds the
  // record listed or makes the call fail.
  int32_t Launch(AsyncKind kind, Fn fn, std::unique_ptr<AsyncRecord> record, Work work, Completion completion);

  // Runs path over a new channel with the session's parameters. With a
  // listed record, the channel is published in it while it runs so that
  // CancelAll can reach it; a record cancelled before that sends nothing
  // and fails as an aborted send (704). Returns 0 or the error number (903 when no
  // channel can be created; else the channel's detail with leading 2, stage 2).
  int32_t RunRequest(AsyncKind kind, AsyncRecord* record, const std::string& path, Fn fn);
  // The same with the parameters given and any requests over the one
  // channel: body runs once the channel is open and returns 0 or an error
  // number.
  using ChannelBody = std::function<int32_t(HttpChannel&)>;
  int32_t RunOnChannel(AsyncKind kind, AsyncRecord* record, const ConnectionParams& params, Fn fn,
                       const ChannelBody& body);

  // The common course of an asynchronous operation once its checks passed
  // and its path is built: synchronously (async 0) the request runs on the
  // caller's thread and a failure is recorded; otherwise callback becomes the
  // kind's completion callback and a worker runs the request, notifies a
  // failure and calls complete with the callback current when it finishes.
  // An empty path sends nothing.
  using Complete = std::function<void(IAppDeviceCB*, const AsyncRecord&)>;
  long Run(AsyncKind kind, Fn fn, CallbackKind callback_kind, std::unique_ptr<AsyncRecord> record, int async,
           IAppDeviceCB* callback, Complete complete);

  // Cancels, with abort, the request of every listed record, and marks each
  // cancelled so that a worker that has not yet begun its request sends
  // nothing.
  void CancelAll();
  // Returns once every list is empty: every worker, including its completion
  // call, has finished. Called from a worker (its completion call), it does
  // not wait for that worker's own record.
  void WaitUntilEmpty();
  int OutstandingForTesting() const { return outstanding_.load(); }

  std::size_t ListedForTesting(AsyncKind kind);

 private:
  struct List {
    std::mutex mu;
    std::list<std::unique_ptr<AsyncRecord>> records;
  };
  List& ListOf(AsyncKind kind) { return lists_[static_cast<int>(kind)]; }
  void MarkFinished(AsyncRecord& record);

  SessionCore& core_;
  std::atomic<int> outstanding_{0};
  List lists_[kAsyncKinds];
  std::mutex finished_mu_;
  std::condition_variable finished_cv_;
};

}  // namespace tarn

#endif  // TARN_CORE_ASYNC_OPERATIONS_H_
