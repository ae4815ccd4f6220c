// HTTP Basic authentication of the simulated devices.
#ifndef TARN_SIM_BASIC_AUTH_H_
#define TARN_SIM_BASIC_AUTH_H_

#include <string>
#include <string_view>

namespace tarn::sim {

std::string Base64Encode(std::string_view data);

// Whether an Authorization header value carries exactly these credentials
// in the Basic scheme (the scheme name compared without regard to case).
bool BasicAuthorizationMatches(std::string_view header, std::string_view user, std::string_view password);

}  // namespace tarn::sim

#endif  // TARN_SIM_BASIC_AUTH_H_
