// The request paths of a search: the start requests per family for the
// event and the motion-detection search, and the fixed status, list and
// clear requests. Pure functions of the stored conditions.
#ifndef TARN_SEARCH_SEARCH_URLS_H_
#define TARN_SEARCH_SEARCH_URLS_H_

#include <cstdint>
#include <string>
#include <string_view>

#include "search/search_conditions.h"

namespace tarn {

// The conditions a running search keeps: the channel selection cut to the
// channel count, the two date-time texts and the long members.
struct EventConditions {
  std::string camera;
  std::string start_time;
  std::string end_time;
  long flags[32] = {};  // lManual on, in member order
};

struct VmdConditions {
  std::string camera;
  std::string start_time;
  std::string end_time;
  long mask = 0;
  VmdArea areas[4] = {};
  long h_size = 640;
  long v_size = 480;
};

// The twelve digits YYMMDDhhmmss of a "YYYY/MM/DD hh:mm:ss" text.
std::string WireTime(std::string_view date_time);

// The selection as it goes into CAM: "0" and "1" (and other unreserved
// characters) as they stand, anything else percent-encoded so that it
// cannot change the query.
std::string EncodeQueryValue(std::string_view value);

// The start request of an event search for the family, or an empty text
// for a family that has none.
std::string EventStartPath(int32_t device_type, const EventConditions& c, const std::string& uid, long temp);

// The start request of a motion-detection search for the family and model,
// or an empty text for a Cobalt model without a template.
std::string VmdStartPath(int32_t device_type, int32_t model_id, const VmdConditions& c, const std::string& uid,
                         long temp);

// A position on the application's grid as a cell of the 16 x 16 grid:
// 0 stays 0, any other value v becomes ceil(v x 16 / size) - 1.
long GridCell(long value, long size);

// MASK of the Flint and of the Cobalt 12/13 templates.
long FlintMask(long mask);
long CobaltMask(long mask);

// The sensitivity as the Brisk template sends it: 1 and 3 exchanged.
long BriskSensitivity(long sensitivity);

std::string SearchStatusPath(const std::string& uid, long temp);
std::string FirstPagePath(const std::string& uid, long temp);
std::string NextPagePath(const std::string& uid, long temp);
std::string ListStatusPath(const std::string& uid, long temp);
std::string ResultPagePath(const std::string& uid, long temp);
std::string ClearPath(const std::string& uid, long temp);

}  // namespace tarn

#endif  // TARN_SEARCH_SEARCH_URLS_H_
