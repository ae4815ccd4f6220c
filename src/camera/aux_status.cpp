/*
 * Narrows the answer to the one line after its key and then looks for state words in it, with
 * kAuxUnknown as the result when a step finds nothing.
 */
#include "camera/aux_status.h"

#include "identity/answer_text.h"

namespace tarn {

AuxStatus ClassifyAuxStatus(std::string_view body) {
  const std::string_view text = AnswerText(body);
  constexpr std::string_view kKey = "sAUX=";
  const std::size_t at = text.find(kKey);
  if (at == std::string_view::npos) return kAuxUnknown;
  const std::size_t start = at + kKey.size();
  const std::size_t end = text.find("\r\n", start);
  if (end == std::string_view::npos) return kAuxUnknown;
  const std::string_view value = text.substr(start, end - start);
  // The order decides when several words occur: "open, close" gives kAuxClose.
  if (value.find("close") != std::string_view::npos) return kAuxClose;
  if (value.find("open") != std::string_view::npos) return kAuxOpen;
  if (value.find("off") != std::string_view::npos) return kAuxOff;
  return kAuxUnknown;
}

}  // namespace tarn
