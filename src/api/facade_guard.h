// Keeps exceptions from crossing the public boundary: a member body that
// throws is turned into the library's resource or exception error.
#ifndef TARN_API_FACADE_GUARD_H_
#define TARN_API_FACADE_GUARD_H_

#include <memory>
#include <new>
#include <system_error>

#include "session/device_session.h"

namespace tarn {

template <typename Body>
long Guarded(DeviceSession* session, Fn fn, Body body) {
  if (session == nullptr) return -1;  // the session could not be created
  // Held for the call: a listener that destroys the last CKivara during it
  // (on this thread) leaves the session to be freed here, after the call.
  const std::shared_ptr<void> lease = session->core().KeepAlive();
  try {
    return body(*session);
  } catch (const std::bad_alloc&) {
    return session->core().Fail(Lead::k1, Stage::k1, fn, 901);
  } catch (const std::system_error&) {
    return session->core().Fail(Lead::k1, Stage::k1, fn, 902);
  } catch (...) {
    return session->core().Fail(Lead::k1, Stage::k2, fn, 999);
  }
}

}  // namespace tarn

#endif  // TARN_API_FACADE_GUARD_H_
