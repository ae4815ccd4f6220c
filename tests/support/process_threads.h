// The number of threads of this process, from /proc/self/status.
#ifndef TARN_TESTS_SUPPORT_PROCESS_THREADS_H_
#define TARN_TESTS_SUPPORT_PROCESS_THREADS_H_

namespace tarn::testing {

// -1 when it cannot be read.
long ThreadsOfThisProcess();

}  // namespace tarn::testing

#endif  // TARN_TESTS_SUPPORT_PROCESS_THREADS_H_
