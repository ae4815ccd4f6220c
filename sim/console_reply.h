// Small pieces that the console's commands share: reading a number and
// the two kinds of reply.
#ifndef TARN_SIM_CONSOLE_REPLY_H_
#define TARN_SIM_CONSOLE_REPLY_H_

#include <charconv>
#include <optional>
#include <string>

#include "sim/sim_console.h"

namespace tarn::sim::console {

// The whole text as a decimal number, or nothing.
inline std::optional<int> Number(const std::string& text) {
  int value = 0;
  const char* end = text.data() + text.size();
  auto [ptr, ec] = std::from_chars(text.data(), end, value);
  if (ec != std::errc() || ptr != end) return std::nullopt;
  return value;
}

inline SimConsole::Reply Done(std::string text) { return {std::move(text) + "\n", true, false}; }
inline SimConsole::Reply Refused(std::string text) { return {std::move(text) + "\n", false, false}; }

}  // namespace tarn::sim::console

#endif  // TARN_SIM_CONSOLE_REPLY_H_
