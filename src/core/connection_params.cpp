/*
 * Turns a caller's network parameters into the session's own copy in two passes: each member is
 * checked first, and only when none fails are the values written. A refused call therefore leaves
 * the caller's out record exactly as it was. The text helpers cover null, length and character
 * set, and the numeric members go through one inclusive range test.
 */
#include "core/connection_params.h"

#include <cstring>

namespace tarn {
namespace {

// Letters, digits, '-', '.' and ':'; at most 255 characters; not null.
bool TextAccepted(const char* text) {
  // Null has to be refused here, since the loop below and the search for ':' in a user name both
  // read the text.
  if (text == nullptr) return false;
  std::size_t length = 0;
  for (const char* p = text; *p != '\0'; ++p, ++length) {
    // Tested before the character is accepted, so 255 characters pass and a 256th fails, and the
    // scan of an overlong text ends there.
    if (length >= 255) return false;
    const char c = *p;
    const bool ok =
        (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '.' || c == ':';
    if (!ok) return false;
  }
  // An empty text reaches this point and is accepted.
  return true;
}

// As TextAccepted, without ':': the user name and the password travel as
// "user:password" in Basic authentication, so a ':' in the name would move
// the rest of it into the password.
bool UserNameAccepted(const char* text) { return TextAccepted(text) && std::strchr(text, ':') == nullptr; }

bool InRange(long value, long low, long high) { return value >= low && value <= high; }

}  // namespace

uint32_t CheckConnectionParams(const KivaraNetworkParam& param, ConnectionParams* out) {
  if (!InRange(param.DeviceType, 0, 4)) return 201;
  if (!InRange(param.AccessType, 0, 2)) return 202;
  if (!TextAccepted(param.HttpURL)) return 203;
  if (!InRange(param.HttpPort, 0, 65535)) return 204;
  if (!InRange(param.HttpTimeOut, 1, 60)) return 205;
  if (!TextAccepted(param.ProxyName)) return 206;
  if (!InRange(param.ProxyPort, 0, 65535)) return 207;
  if (!InRange(param.RetryCount, 0, 255)) return 208;
  if (!InRange(param.RetryTime, 0, 600)) return 209;
  if (!UserNameAccepted(param.UserName)) return 210;
  if (!TextAccepted(param.Password)) return 211;
  if (!InRange(param.lHealthCheck, 0, 1)) return 212;

  // The narrowing casts lose nothing because the range checks have bounded the values. The
  // auth_memory member is not assigned, so out keeps the one it had.
  out->device_type = static_cast<int32_t>(param.DeviceType);
  out->access_type = static_cast<int32_t>(param.AccessType);
  out->http_url = param.HttpURL;
  out->http_port = static_cast<int32_t>(param.HttpPort);
  out->http_timeout = static_cast<int32_t>(param.HttpTimeOut);
  out->proxy_name = param.ProxyName;
  out->proxy_port = static_cast<int32_t>(param.ProxyPort);
  out->retry_count = static_cast<int32_t>(param.RetryCount);
  out->retry_time = static_cast<int32_t>(param.RetryTime);
  out->user_name = param.UserName;
  out->password = param.Password;
  out->health_check = static_cast<int32_t>(param.lHealthCheck);
  return 0;
}

}  // namespace tarn
