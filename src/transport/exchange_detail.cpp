#include "transport/exchange_detail.h"

#include <algorithm>
#include <climits>

namespace tarn {

uint32_t DetailForStatus(int status) {
  switch (status) {
    case 200:
    case 204:
      return kDetailOk;
    case 401:
      return kDetailUnauthorized;
    case 403:
      return kDetailForbidden;
    case 404:
      return kDetailNotFound;
    case 500:
      return kDetailServerError;
    default:
      return kDetailOtherStatus;
  }
}

uint32_t DetailForResult(const HttpResult& r) {
  switch (r.failure) {
    case HttpFailure::kNone:
      return DetailForStatus(r.status);
    case HttpFailure::kTimeout:
      return kDetailTimedOut;
    case HttpFailure::kAborted:
      // Cancel ends the blocking step in progress: sending and waiting for
      // the status (704), or reading the body once the status is in (712).
      return r.status > 0 ? kDetailReadFailed : kDetailSendFailed;
    case HttpFailure::kConnect:
      return kDetailSendFailed;
    case HttpFailure::kBodyRead:
      return kDetailReadFailed;
    case HttpFailure::kInit:
      return kDetailRequestNotCreated;
  }
  return kDetailSendFailed;
}

int ClampSecondsToMs(int64_t seconds) { return static_cast<int>(std::clamp<int64_t>(seconds * 1000, 0, INT_MAX)); }

}  // namespace tarn
