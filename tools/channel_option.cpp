/*
 * Checks a channel while the command line is parsed, where an empty string means accepted and any
 * other text becomes the error message.
 */
#include "tools/channel_option.h"

#include <CLI/CLI.hpp>

namespace tarn::tool {

std::string CheckChannel(long channel, ChannelRule rule) {
  // With kOneUp a 0 is refused; with kZeroForWholeDevice it passes.
  const long lowest = rule == ChannelRule::kZeroForWholeDevice ? 0 : 1;
  if (channel >= lowest && channel <= kMaxChannel) return {};
  return std::to_string(channel) + " is out of range; expected 1 to " + std::to_string(kMaxChannel) +
         (rule == ChannelRule::kZeroForWholeDevice ? ", or 0 for the whole device" : "");
}

CLI::Option* AddChannelArgument(CLI::App& command, long* channel, ChannelRule rule, const std::string& help) {
  // Captures rule by value because the option keeps this check after the function returns.
  const auto check = [rule](const std::string& text) -> std::string {
    long value = 0;
    if (!CLI::detail::lexical_cast(text, value)) return "expected a channel number";
    return CheckChannel(value, rule);
  };
  return command.add_option("channel", *channel, help)->check(CLI::Validator(check, "CHANNEL"));
}

}  // namespace tarn::tool
