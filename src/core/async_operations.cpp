#include "core/async_operations.h"

#include "core/device_request.h"

namespace tarn {

AsyncOperations::~AsyncOperations() {
  CancelAll();
  WaitUntilEmpty();
}

void AsyncOperations::PurgeFinished(AsyncKind kind) {
  std::list<std::unique_ptr<AsyncRecord>> done;
  {
    List& list = ListOf(kind);
    std::lock_guard<std::mutex> lock(list.mu);
    for (auto it = list.records.begin(); it != list.records.end();) {
      if ((*it)->finished.load(std::memory_order_acquire)) {
        done.splice(done.end(), list.records, it++);
      } else {
        ++it;
      }
    }
  }
  // A finished worker has only its return left; joining outside the lock.
  for (auto& record : done) record->worker.Join();
}

int32_t AsyncOperations::Launch(AsyncKind kind, Fn fn, std::unique_ptr<AsyncRecord> record, Work work,
                                Completion completion) {
  const int32_t refused = ErrorCodeOf(Lead::k1, Stage::k1, fn, 902);
  int outstanding = outstanding_.load();
  do {
    if (outstanding >= kMaxOutstanding) return refused;
  } while (!outstanding_.compare_exchange_weak(outstanding, outstanding + 1));
  AsyncRecord* raw = record.get();
  List& list = ListOf(kind);
  // The lock is held until the thread has started: a purge must not see the
  // record (and free it) before Start has finished writing to it.
  std::lock_guard<std::mutex> lock(list.mu);
  if (core_.State() != kLoggedIn) {
    outstanding_.fetch_sub(1);
    return ErrorCodeOf(Lead::k2, Stage::k1, fn, 601);
  }
  list.records.push_back(std::move(record));
  bool started = raw->worker.Start(
      [this, fn, raw, work = std::move(work), completion = std::move(completion), keep = core_.KeepAlive()] {
        // Nothing may escape the worker: a failure becomes the exception error,
        // the completion is called whatever the work did, and the record is
        // marked finished in every case.
        {
          ThreadMarkScope mark(&raw->mark);
          try {
            if (int32_t code = work(*raw); code != 0) core_.Notify(code);
          } catch (...) {
            core_.Notify(ErrorCodeOf(Lead::k1, Stage::k2, fn, 999));
          }
          try {
            completion(*raw);
          } catch (...) {
            core_.Notify(ErrorCodeOf(Lead::k1, Stage::k2, fn, 999));
          }
        }
        MarkFinished(*raw);
      });
  if (!started) {
    list.records.pop_back();
    outstanding_.fetch_sub(1);
    return refused;
  }
  return 0;
}

void AsyncOperations::MarkFinished(AsyncRecord& record) {
  std::lock_guard<std::mutex> lock(finished_mu_);
  outstanding_.fetch_sub(1);
  record.finished.store(true, std::memory_order_release);
  finished_cv_.notify_all();
}

int32_t AsyncOperations::RunRequest(AsyncKind kind, AsyncRecord* record, const std::string& path, Fn fn) {
  return RunOnChannel(kind, record, core_.Params(), fn, [fn, &path](HttpChannel& channel) {
    const uint32_t detail = RunPath(channel, path);
    return detail == 0 ? 0 : ErrorCodeOf(Lead::k2, Stage::k2, fn, detail);
  });
}

int32_t AsyncOperations::RunOnChannel(AsyncKind kind, AsyncRecord* record, const ConnectionParams& params, Fn fn,
                                      const ChannelBody& body) {
  std::unique_ptr<HttpChannel> channel = NewChannel();
  if (!channel) return ErrorCodeOf(Lead::k1, Stage::k1, fn, 903);
  List& list = ListOf(kind);
  if (record != nullptr) {
    std::lock_guard<std::mutex> lock(list.mu);
    if (record->cancelled) return ErrorCodeOf(Lead::k2, Stage::k2, fn, 704);
    record->channel = channel.get();
  }
  int32_t code = 0;
  if (uint32_t detail = OpenChannel(*channel, params); detail != 0) {
    code = ErrorCodeOf(Lead::k2, Stage::k2, fn, detail);
  } else {
    code = body(*channel);
  }
  if (record != nullptr) {
    std::lock_guard<std::mutex> lock(list.mu);
    record->channel = nullptr;
  }
  channel.reset();
  return code;
}

long AsyncOperations::Run(AsyncKind kind, Fn fn, CallbackKind callback_kind, std::unique_ptr<AsyncRecord> record,
                          int async, IAppDeviceCB* callback, Complete complete) {
  if (async == 0) {
    if (record->path.empty()) return 0;
    int32_t code = RunRequest(kind, nullptr, record->path, fn);
    return code == 0 ? 0 : core_.Fail(code);
  }
  // A call beyond the cap changes nothing, not even the callback.
  if (outstanding_.load() >= kMaxOutstanding) return core_.Fail(Lead::k1, Stage::k1, fn, 902);
  core_.listeners().SetCallback(callback_kind, callback);
  Work work = [this, kind, fn](AsyncRecord& r) { return r.path.empty() ? 0 : RunRequest(kind, &r, r.path, fn); };
  Completion completion = [this, callback_kind, complete = std::move(complete)](const AsyncRecord& r) {
    if (IAppDeviceCB* cb = core_.listeners().Callback(callback_kind)) complete(cb, r);
  };
  if (int32_t code = Launch(kind, fn, std::move(record), std::move(work), std::move(completion)); code != 0) {
    return core_.Fail(code);
  }
  return 0;
}

void AsyncOperations::CancelAll() {
  for (List& list : lists_) {
    std::lock_guard<std::mutex> lock(list.mu);
    for (auto& record : list.records) {
      record->cancelled = true;
      if (record->channel != nullptr) record->channel->Cancel(1);
    }
  }
}

void AsyncOperations::WaitUntilEmpty() {
  const bool stopping = CallerIsStopping();
  for (;;) {
    bool empty = true;
    for (int k = 0; k < kAsyncKinds; ++k) {
      PurgeFinished(static_cast<AsyncKind>(k));
      std::lock_guard<std::mutex> lock(lists_[k].mu);
      for (const auto& record : lists_[k].records) {
        // A completion call that stops the session runs on its own worker:
        // that record ends once the call has returned. So does, for a stop
        // made on a library thread, a worker whose completion is stopping
        // the session too (see core/thread_mark.h).
        if (record->worker.IsCurrent() || (stopping && record->mark.Stopping())) continue;
        empty = false;
      }
    }
    if (empty) return;
    // A worker that had not yet begun its request when the lists were
    // cancelled is reached on a later round; each round also ends when a
    // worker finishes.
    CancelAll();
    std::unique_lock<std::mutex> lock(finished_mu_);
    finished_cv_.wait_for(lock, std::chrono::milliseconds(100));
  }
}

std::size_t AsyncOperations::ListedForTesting(AsyncKind kind) {
  List& list = ListOf(kind);
  std::lock_guard<std::mutex> lock(list.mu);
  return list.records.size();
}

}  // namespace tarn
