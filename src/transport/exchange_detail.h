// The details of the message table that an exchange's outcome becomes: the
// one mapping that every channel uses, blocking or on an event loop.
#ifndef TARN_TRANSPORT_EXCHANGE_DETAIL_H_
#define TARN_TRANSPORT_EXCHANGE_DETAIL_H_

#include <cstdint>

#include "platform/http_client.h"

namespace tarn {

constexpr uint32_t kDetailOk = 0;
constexpr uint32_t kDetailBadAccessType = 202;
constexpr uint32_t kDetailEmptyHost = 203;
constexpr uint32_t kDetailAlreadyOpen = 701;
constexpr uint32_t kDetailRequestNotCreated = 703;
constexpr uint32_t kDetailSendFailed = 704;
constexpr uint32_t kDetailUnauthorized = 705;
constexpr uint32_t kDetailNotFound = 706;
constexpr uint32_t kDetailForbidden = 707;
constexpr uint32_t kDetailServerError = 708;
constexpr uint32_t kDetailOtherStatus = 709;
constexpr uint32_t kDetailTimedOut = 710;
constexpr uint32_t kDetailReadFailed = 712;
constexpr uint32_t kDetailNotAllowed = 999;

// The most of an answer's body that is kept; a longer one is cut there.
constexpr int32_t kExchangeBodyLimit = 102400;

uint32_t DetailForStatus(int status);
uint32_t DetailForResult(const HttpResult& result);

// A time in seconds as milliseconds: negative values count as zero, very
// large ones are capped.
int ClampSecondsToMs(int64_t seconds);

}  // namespace tarn

#endif  // TARN_TRANSPORT_EXCHANGE_DETAIL_H_
