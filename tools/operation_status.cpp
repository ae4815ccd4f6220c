/*
 * Turns an operation status code into fixed words with one switch; a code outside the listed ones
 * gives back the caller's own fallback text, so each caller decides how an unnamed status reads.
 */
#include "tools/operation_status.h"

#include "kivara/kivara_values.h"

namespace tarn::tool {

std::string OperationStatusName(long status, const std::string& unknown) {
  switch (status) {
    case kivara::operation_status::kNone:
      return "none";
    case kivara::operation_status::kAutoTrack:
      return "auto track";
    case kivara::operation_status::kAutoPan:
      return "auto pan";
    case kivara::operation_status::kPresetSequence:
      return "preset sequence";
    case kivara::operation_status::kAutoSort:
      return "auto sort";
    case kivara::operation_status::kPatrol:
      return "patrol";
    default:
      return unknown;
  }
}

}  // namespace tarn::tool
