// Parser of a recorder's sdk_status text as the health check and Login read
// it: the control address, the play and alarm values, and the markers of a
// lost session.
#ifndef TARN_IDENTITY_STATUS_TEXT_H_
#define TARN_IDENTITY_STATUS_TEXT_H_

#include <cstddef>
#include <cstdint>
#include <optional>

#include "identity/answer_text.h"

namespace tarn {

inline constexpr std::size_t kSystemControlAddressSize = 64;

struct StatusText {
  // 0, 639 (empty body) with stage {2, 2}, or 605 (UID no longer valid) with
  // stage {1, 1}. Values read before a 605 line are kept.
  int detail = 0;
  ErrorStage stage;
  // "0" and the value of the last "SYSPSDADDR:" line, when there was one.
  bool has_system_control_address = false;
  char system_control_address[kSystemControlAddressSize] = {};
  // Values of the last "PLAYSTATUS:", "PLAYSPEED:" and "ALARMIND:" lines.
  std::optional<int32_t> play_status;
  std::optional<int32_t> play_speed;
  std::optional<int32_t> alarm_indication;
};

// Examines the body line by line. Lines end at LF; the last character before
// the LF (the CR) is dropped, and text after the last LF is not examined.
StatusText ParseStatusText(const char* body, std::size_t length);

}  // namespace tarn

#endif  // TARN_IDENTITY_STATUS_TEXT_H_
