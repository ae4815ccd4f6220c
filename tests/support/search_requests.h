// Search requests that search tests start from.
#ifndef TARN_TESTS_SUPPORT_SEARCH_REQUESTS_H_
#define TARN_TESTS_SUPPORT_SEARCH_REQUESTS_H_

#include "kivara/kivara.h"

namespace tarn::testing {

// A search record over the span 2009/03/15 08:05:59 to 2009/03/16 00:00:00
// on channel 1 with MANUAL selected.
KivaraSearchCtlInfo BasicSearch();
// A motion search on channel 1 of a 640 x 480 grid, area 1 on.
KivaraVMDSearchCtlInfo BasicVmdSearch();

}  // namespace tarn::testing

#endif  // TARN_TESTS_SUPPORT_SEARCH_REQUESTS_H_
