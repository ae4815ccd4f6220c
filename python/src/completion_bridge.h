// The one IAppDeviceCB of a session. The library keeps one callback per
// kind of asynchronous operation and completes every operation of a kind
// through the one given last, so the binding always gives this one and
// tells the Python side which kind ended, its argument (channel or result
// count) and the failure the worker reported just before, if any.
#ifndef TARN_PYTHON_COMPLETION_BRIDGE_H_
#define TARN_PYTHON_COMPLETION_BRIDGE_H_

#include <kivara/kivara.h>
#include <pybind11/pybind11.h>

#include <cstdint>
#include <functional>

namespace tarn::py {

class CompletionBridge final : public IAppDeviceCB {
 public:
  // The kinds as the Python side numbers them.
  enum Kind : int { kCamOperation = 0, kAlarmOperation, kRecControl, kSearch, kSearchEx };

  explicit CompletionBridge(const void* session) : session_(session) {}

  // With the GIL: callable(kind, argument, failure, token) where failure is
  // None or (error number, message) and token names the container of a
  // finished search (SearchResults.token), else 0.
  void SetCallable(pybind11::object callable) { callable_ = std::move(callable); }
  int Traverse(visitproc visit, void* arg) {
    Py_VISIT(callable_.ptr());
    return 0;
  }
  // With the GIL: drops the callable.
  void Clear() { callable_ = pybind11::object(); }
  // Without an interpreter left: forgets the callable without touching it.
  void Abandon() { (void)callable_.release(); }
  // Called on the worker's thread when a search has ended, before Python
  // hears of it; gives the token of the search's container.
  void SetSearchEnd(std::function<uintptr_t()> search_end) { search_end_ = std::move(search_end); }

  long OnCamOperation(long channel) override;
  long OnAlarmOperation() override;
  long OnSearch(long count) override;
  long OnSearchEx(long count) override;
  long OnRecControl(long channel) override;

 private:
  void Complete(int kind, long argument, long function, long other_function);

  const void* session_;
  std::function<uintptr_t()> search_end_;
  pybind11::object callable_;
};

}  // namespace tarn::py

#endif  // TARN_PYTHON_COMPLETION_BRIDGE_H_
