#include "status/status_value.h"

#include <cstdio>

#include "identity/answer_text.h"

namespace tarn {

StatusValue FindStatusValue(std::string_view text, std::string_view key, StatusSeparator separator) {
  constexpr StatusValue kNotFound{709, {}};
  text = AnswerText(text);
  if (key.empty()) return kNotFound;
  const std::size_t at = text.find(key);
  if (at == std::string_view::npos) return kNotFound;
  const char sep = separator == StatusSeparator::kColon ? ':' : '=';
  const std::size_t sep_at = text.find(sep, at);
  if (sep_at == std::string_view::npos) return kNotFound;
  const std::size_t end = text.find("\r\n", sep_at + 1);
  if (end == std::string_view::npos) return kNotFound;
  return StatusValue{0, text.substr(sep_at + 1, end - sep_at - 1)};
}

int32_t ReadStatusInteger(std::string_view value) { return ParseDecimal(value); }

std::string DeviceTimeText(std::string_view as_status) {
  as_status = AnswerText(as_status);
  static constexpr std::string_view kKeys[6] = {"YY=", "MM=", "DD=", "HH=", "MM=", "SS="};
  std::string parts[6];
  std::size_t pos = 0;
  for (int i = 0; i < 6; ++i) {
    // A missing key, or fewer than two characters after it, gives "00" for
    // that field; the next key is then searched from the same place, so
    // one missing entry does not lose the ones after it.
    const std::size_t at = as_status.find(kKeys[i], pos);
    if (at == std::string_view::npos || at + kKeys[i].size() + 2 > as_status.size()) {
      parts[i] = "00";
      continue;
    }
    const std::size_t value_at = at + kKeys[i].size();
    parts[i] = std::string(as_status.substr(value_at, 2));
    pos = value_at;
  }
  return "20" + parts[0] + "/" + parts[1] + "/" + parts[2] + " " + parts[3] + ":" + parts[4] + ":" + parts[5];
}

std::string PcTimeText(const CalendarTime& t) {
  // 20 characters with the two blanks, more for odd years: sized generously.
  char text[96];
  std::snprintf(text, sizeof text, "%d/%02d/%02d  %02d:%02d:%02d", t.year, t.month, t.day, t.hour, t.minute, t.second);
  return text;
}

AlarmValues NormaliseAlarm(AlarmValues alarm) {
  if (alarm.message == 39) {
    alarm.message = 1;
  } else if (alarm.message > 4) {
    alarm.message = 4;
  }
  if (alarm.indication == 2) alarm.indication = 1;
  return alarm;
}

}  // namespace tarn
