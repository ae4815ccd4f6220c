/*
 * Reads four numbers from a camera's position page by searching for each key separately, so their
 * order on the page does not matter. The result is all or nothing: one unreadable value discards
 * the other three.
 */
#include "camera/position_answer.h"

#include <optional>

#include "identity/answer_text.h"

namespace tarn {
namespace {

std::optional<int32_t> ValueOf(std::string_view text, std::string_view key) {
  const std::size_t at = text.find(key);
  if (at == std::string_view::npos) return std::nullopt;
  const std::size_t start = at + key.size();
  const std::size_t end = text.find('&', start);
  // Seven characters still pass and eight do not. The last value needs its "&" as well.
  if (end == std::string_view::npos || end - start > kPositionValueMax) return std::nullopt;
  return ParseDecimal(text.substr(start, end - start));
}

}  // namespace

PositionAnswer ParsePositionAnswer(std::string_view body) {
  const std::string_view text = AnswerText(body);
  const std::optional<int32_t> pan = ValueOf(text, "PAN=");
  const std::optional<int32_t> tilt = ValueOf(text, "TILT=");
  const std::optional<int32_t> zoom = ValueOf(text, "ZOOM=");
  const std::optional<int32_t> focus = ValueOf(text, "FOCUS=");
  if (!pan || !tilt || !zoom || !focus) return PositionAnswer{709};
  return PositionAnswer{0, *pan, *tilt, *zoom, *focus};
}

}  // namespace tarn
