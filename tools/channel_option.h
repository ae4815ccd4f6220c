// The channel argument of the subcommands, checked on the command line with
// a message that says what is allowed.
#ifndef TARN_TOOLS_CHANNEL_OPTION_H_
#define TARN_TOOLS_CHANNEL_OPTION_H_

#include <string>

#include "kivara/kivara_values.h"

namespace CLI {
class App;
class Option;
}  // namespace CLI

namespace tarn::tool {

// The most channels a device of the family has.
constexpr long kMaxChannel = kivara::kMaxChannels;

enum class ChannelRule {
  kOneUp,               // 1 to kMaxChannel
  kZeroForWholeDevice,  // 0 (the whole device) or 1 to kMaxChannel
};

// Empty when channel is allowed by rule, else what is allowed.
std::string CheckChannel(long channel, ChannelRule rule);

// Adds the positional argument "channel" to command, stored in *channel and
// checked against rule: a channel out of range is a usage error (exit 2)
// before anything is sent.
CLI::Option* AddChannelArgument(CLI::App& command, long* channel, ChannelRule rule, const std::string& help);

}  // namespace tarn::tool

#endif  // TARN_TOOLS_CHANNEL_OPTION_H_
