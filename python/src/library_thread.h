// Marks the calls that the library makes into the binding on its own
// threads (listeners, completions, the trace sink), so that what must not
// happen on such a thread (destroying the session it runs for) is done
// elsewhere.
#ifndef TARN_PYTHON_LIBRARY_THREAD_H_
#define TARN_PYTHON_LIBRARY_THREAD_H_

namespace tarn::py {

class LibraryCall {
 public:
  LibraryCall();
  ~LibraryCall();
  LibraryCall(const LibraryCall&) = delete;
  LibraryCall& operator=(const LibraryCall&) = delete;
};

// True while the current thread is inside a LibraryCall.
bool InLibraryCall();

}  // namespace tarn::py

#endif  // TARN_PYTHON_LIBRARY_THREAD_H_
