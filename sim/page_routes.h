// Which pages a device family serves, and how each checks the request's UID.
#ifndef TARN_SIM_PAGE_ROUTES_H_
#define TARN_SIM_PAGE_ROUTES_H_

#include <string_view>

#include "sim/device_config.h"
#include "sim/pages.h"

namespace tarn::sim {

enum class UidCheck {
  kNone,         // no UID needed
  kSession,      // a valid session; otherwise the login-start or forced-logout page
  kEndsSession,  // like kSession, but a forced-out session is accepted too
};

struct PageRoute {
  std::string_view path;
  unsigned families;  // FamilyBit values
  UidCheck uid;
  PageAnswer (*render)(PageContext&);
};

constexpr unsigned FamilyBit(Family family) { return 1u << static_cast<int>(family); }

// The route of a path for a family, or null when the family has no such page.
const PageRoute* FindRoute(std::string_view path, Family family);

}  // namespace tarn::sim

#endif  // TARN_SIM_PAGE_ROUTES_H_
