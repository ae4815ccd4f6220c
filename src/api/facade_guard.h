// Keeps exceptions from crossing the public boundary: a member body that
// throws is turned into the library's resource or exception error.
#ifndef TARN_API_FACADE_GUARD_H_
#define TARN_API_FACADE_GUARD_H_

#include <new>
#include <system_error>

#include "session/device_session.h"

namespace tarn {

template <typename Body>
long Guarded(DeviceSession* session, Fn fn, Body body) {
  if (session == nullptr) return -1;  // the session could not be created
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
