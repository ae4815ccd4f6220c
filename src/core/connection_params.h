// The connection parameters of a session and their checks.
#ifndef TARN_CORE_CONNECTION_PARAMS_H_
#define TARN_CORE_CONNECTION_PARAMS_H_

#include <cstdint>
#include <memory>
#include <string>

#include "core/device_type.h"
#include "kivara/kivara.h"
#include "platform/http_auth_memory.h"

namespace tarn {

struct ConnectionParams {
  int32_t device_type = 0;
  int32_t access_type = 0;
  std::string http_url;
  int32_t http_port = 0;
  int32_t http_timeout = 0;  // seconds
  std::string proxy_name;
  int32_t proxy_port = 0;
  int32_t retry_count = 0;
  int32_t retry_time = 0;  // seconds
  std::string user_name;
  std::string password;
  int32_t health_check = 0;
  // What the session's requests have learnt about the device's
  // authentication; shared by every copy, kept by the session across
  // parameter changes.
  std::shared_ptr<HttpAuthMemory> auth_memory;
};

// Checks the members in record order. Returns 0 and fills out, or the
// detail (201 to 212) of the first member that fails.
uint32_t CheckConnectionParams(const KivaraNetworkParam& param, ConnectionParams* out);

}  // namespace tarn

#endif  // TARN_CORE_CONNECTION_PARAMS_H_
