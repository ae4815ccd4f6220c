#include "identity/status_text.h"

#include <string_view>

namespace tarn {
namespace {

// Longest line and value examined; longer ones are cut to these lengths.
constexpr std::size_t kMaxLineLength = 199;
constexpr std::size_t kMaxValueLength = 63;
// "0" + value must fit the 64-byte field with its terminator.
constexpr std::size_t kMaxAddressValueLength = kSystemControlAddressSize - 2;

constexpr std::string_view kAddressKey = "SYSPSDADDR:";

// The rest of `line` after `key`, or nothing when the line lacks the key.
std::optional<std::string_view> AfterKey(std::string_view line, std::string_view key) {
  const std::size_t at = line.find(key);
  if (at == std::string_view::npos) return std::nullopt;
  return line.substr(at + key.size());
}

void ReadInteger(std::string_view line, std::string_view key, std::optional<int32_t>& out) {
  if (const auto value = AfterKey(line, key)) {
    out = ParseDecimal(value->substr(0, kMaxValueLength));
  }
}

}  // namespace

StatusText ParseStatusText(const char* body, std::size_t length) {
  StatusText result;
  if (body == nullptr || length < 1) {
    result.detail = 639;
    result.stage = ErrorStage{2, 2};
    return result;
  }
  const std::string_view text = AnswerText(body, length);
  std::size_t pos = 0;
  for (;;) {
    const std::size_t lf = text.find('\n', pos);
    if (lf == std::string_view::npos) return result;
    std::string_view line = text.substr(pos, lf - pos);
    if (!line.empty()) line.remove_suffix(1);  // an empty line stays empty
    line = line.substr(0, kMaxLineLength);
    pos = lf + 1;

    if (const auto value = AfterKey(line, kAddressKey)) {
      result.has_system_control_address = true;
      result.system_control_address[0] = '0';
      CopyTerminated(value->substr(0, kMaxAddressValueLength), result.system_control_address + 1,
                     kSystemControlAddressSize - 1);
    }
    ReadInteger(line, "PLAYSTATUS:", result.play_status);
    ReadInteger(line, "PLAYSPEED:", result.play_speed);
    ReadInteger(line, "ALARMIND:", result.alarm_indication);
    if (line.find("start.cgi?UID=-1") != std::string_view::npos ||
        line.find("FORCED LOGOUT") != std::string_view::npos) {
      result.detail = 605;
      result.stage = ErrorStage{1, 1};
      return result;
    }
  }
}

}  // namespace tarn
