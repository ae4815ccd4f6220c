// Commands as the broker delivers them: what each becomes, and what is
// refused before anything reaches a device.
#include <gtest/gtest.h>

#include "bridge/command.h"
#include "kivara/kivara_values.h"

namespace tarn::bridge {
namespace {

namespace op = kivara::cam_operation;

// Most rows leave the channel out to pin its default: 1 in general, but 0 for recording. Explicit
// channels, as in the alarm_trigger and first preset rows, must come through unchanged.
TEST(BridgeCommand, JsonCommandsBecomeTheirCalls) {
  struct Case {
    const char* json;
    CommandKind kind;
    long channel, operation, value, pan, duration_ms;
    bool on;
  };
  // Several values sit at an edge: preset 0 is a real preset and not a missing one, and pan -256
  // is accepted while 257 is refused in the range test below. For patrol and preset commands the
  // number lands in value, so patrol 3 gives operation kPatrol with value 3.
  const Case cases[] = {
      {R"({"command":"alarm_reset"})", CommandKind::kAlarmReset, 1, 0, 0, 0, 0, false},
      {R"({"command":"alarm_trigger","channel":5,"state":"on"})", CommandKind::kAlarmTrigger, 5, 0, 0, 0, 0, true},
      {R"({"command":"recording","state":"off"})", CommandKind::kRecording, 0, 0, 0, 0, 0, false},
      {R"({"command":"preset","action":"recall","preset":0,"channel":2})", CommandKind::kPreset, 2, op::kPresetRecall, 0,
       0, 0, false},
      {R"({"command":"preset","action":"delete","preset":9})", CommandKind::kPreset, 1, op::kPresetDelete, 9, 0, 0,
       false},
      {R"({"command":"mode","mode":"patrol","patrol":3})", CommandKind::kMode, 1, op::kPatrol, 3, 0, 0, false},
      {R"({"command":"mode","mode":"auto_focus"})", CommandKind::kMode, 1, op::kAutoFocus, 0, 0, 0, false},
      {R"({"command":"aux","output":3,"state":"on"})", CommandKind::kAux, 1, 0, 0, 0, 0, true},
      {R"({"command":"move","pan":-256,"ms":60000,"id":"x"})", CommandKind::kMove, 1, 0, 0, -256, 60000, false},
      {R"({"command":"position","pan":3599,"tilt":-300,"zoom":10,"focus":14})", CommandKind::kPosition, 1, 0, 0, 3599,
       0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.json);
    const ParsedCommand p = ParseJsonCommand(c.json);
    // An assertion and not an expectation, because the lines below dereference the optional. A
    // refused row therefore ends the test, with the parser's error printed.
    ASSERT_TRUE(p.command) << p.error;
    EXPECT_EQ(p.command->kind, c.kind);
    // The name the parser reports must be the one CommandName gives for the kind, so the two
    // mappings cannot drift apart.
    EXPECT_EQ(p.name, CommandName(c.kind));
    EXPECT_EQ(p.command->channel, c.channel);
    EXPECT_EQ(p.command->operation, c.operation);
    EXPECT_EQ(p.command->value, c.value);
    EXPECT_EQ(p.command->pan, c.pan);
    EXPECT_EQ(p.command->duration_ms, c.duration_ms);
    EXPECT_EQ(p.command->on, c.on);
  }
  // The id is handed back as the JSON value it was: text stays text and 42 stays a number.
  EXPECT_EQ(ParseJsonCommand(R"({"command":"stop","id":"c-1"})").id, "c-1");
  EXPECT_EQ(ParseJsonCommand(R"({"command":"stop","id":42})").id, 42);
  // The id comes back with a refusal too.
  const ParsedCommand refused = ParseJsonCommand(R"({"id":"r","command":"stop","channel":0})");
  EXPECT_FALSE(refused.command);
  EXPECT_EQ(refused.id, "r");
}

// The levels are the topic's parts between the device name and the final "set", so aux/2/3 means
// channel 2, output 3.
TEST(BridgeCommand, SetTopicsTakePlainPayloads) {
  struct Case {
    std::vector<std::string> levels;
    const char* payload;
    CommandKind kind;
    long channel, operation, value, output;
    bool on;
  };
  // Plain payloads are read more loosely than JSON: case does not matter and surrounding white
  // space is dropped, so " on\n" switches on. A recording topic without a channel level gives
  // channel 0, and PATROL without a number gives patrol 1. The output column is 1 wherever the
  // topic names none.
  const Case cases[] = {
      {{"alarm"}, "RESET", CommandKind::kAlarmReset, 1, 0, 0, 1, false},
      {{"recording"}, " on\n", CommandKind::kRecording, 0, 0, 0, 1, true},
      {{"recording", "12"}, "OFF", CommandKind::kRecording, 12, 0, 0, 1, false},
      {{"aux", "2", "3"}, "ON", CommandKind::kAux, 2, 0, 0, 3, true},
      {{"operation", "4"}, "auto_track", CommandKind::kMode, 4, op::kAutoTrack, 0, 1, false},
      {{"operation", "1"}, "PATROL", CommandKind::kMode, 1, op::kPatrol, 1, 1, false},
      {{"preset", "1", "0"}, "RECALL", CommandKind::kPreset, 1, op::kPresetRecall, 0, 1, false},
      {{"preset", "3", "256"}, "store", CommandKind::kPreset, 3, op::kPresetSet, 256, 1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.payload);
    const ParsedCommand p = ParseSetCommand(c.levels, c.payload);
    ASSERT_TRUE(p.command) << p.error;
    EXPECT_EQ(p.command->kind, c.kind);
    EXPECT_EQ(p.command->channel, c.channel);
    EXPECT_EQ(p.command->operation, c.operation);
    EXPECT_EQ(p.command->value, c.value);
    EXPECT_EQ(p.command->output, c.output);
    EXPECT_EQ(p.command->on, c.on);
  }
  // Near misses of the rows above. Channel 0 may be implied by leaving the level out but not
  // written, and neither a sign nor leading zeros pass. Preset 256 is accepted and 257 is not.
  // DELETE works as a JSON action only, and an aux topic must name its output.
  for (const auto& [levels, payload] : std::vector<std::pair<std::vector<std::string>, std::string>>{
           {{"alarm"}, "PRESS"},
           {{"recording", "0"}, "ON"},
           {{"recording", "-1"}, "ON"},
           {{"recording", "0001"}, "ON"},
           {{"aux", "1"}, "ON"},
           {{"operation", "1"}, "auto_focus x"},
           {{"preset", "1", "257"}, "RECALL"},
           {{"preset", "1", "0"}, "DELETE"},
           {{"camera", "1"}, "ON"},
       }) {
    EXPECT_FALSE(ParseSetCommand(levels, payload).command) << payload;
  }
}

TEST(BridgeCommand, ValuesOutsideTheirRangesAreRefused) {
  // The pan of 4294967296 is 2 to the power 32, which would become 0 if cut to 32 bits, so the
  // range has to be checked on the full number. A null channel is not taken as an absent one, true
  // is not taken as 1, and a position needs all four axes. JSON states are case-sensitive, unlike
  // the plain payloads.
  for (const char* json : {
           R"({"command":"move","pan":257,"ms":1})",
           R"({"command":"move","zoom":-5,"ms":1})",
           R"({"command":"move","iris":4,"ms":1})",
           R"({"command":"move","pan":1,"ms":0})",
           R"({"command":"move","pan":1,"ms":true})",
           R"({"command":"position","pan":1,"tilt":1,"zoom":1})",
           R"({"command":"position","pan":4294967296,"tilt":1,"zoom":1,"focus":1})",
           R"({"command":"aux","output":4,"state":"on"})",
           R"({"command":"mode","mode":"patrol","patrol":5})",
           R"({"command":"alarm_trigger","state":"on"})",
           R"({"command":"recording","state":"ON"})",
           R"({"command":"preset","action":"store","preset":257})",
           R"({"command":"stop","channel":null})",
           R"({"command":7})",
           R"({"channel":1})",
       }) {
    const ParsedCommand p = ParseJsonCommand(json);
    EXPECT_FALSE(p.command) << json;
    // A refusal must also carry a reason, not just lack a command.
    EXPECT_FALSE(p.error.empty()) << json;
  }
}

}  // namespace
}  // namespace tarn::bridge
