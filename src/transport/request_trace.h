// The trace line of one HTTP exchange: what was asked and how the device
// answered. Secrets in the query never reach the trace.
#ifndef TARN_TRANSPORT_REQUEST_TRACE_H_
#define TARN_TRANSPORT_REQUEST_TRACE_H_

#include <string>
#include <string_view>

#include "platform/http_client.h"

namespace tarn {

// True for a name that holds "PASS" or "PWD" (any case): its value is a
// secret and is never traced.
bool IsSecretName(std::string_view name);

// The target with the value of every query parameter whose name holds
// "PASS" or "PWD" (any case) replaced by "***".
std::string RedactTarget(std::string_view target);

// "GET <redacted target> -> 200" or "GET <redacted target> -> timed out";
// attempt counts from 1 and is shown from the second attempt on.
std::string RequestTraceLine(std::string_view target, const HttpResult& result, int attempt);

}  // namespace tarn

#endif  // TARN_TRANSPORT_REQUEST_TRACE_H_
