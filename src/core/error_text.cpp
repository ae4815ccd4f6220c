/*
 * Turns an eight-digit error number into its message text followed by the name of the operation
 * that failed. The lookup reads two tables: message rows keyed by the last three digits, and
 * function names indexed by the two digits before them. The row table is assembled once, on first
 * use, from the fixed messages and the generated argument-check messages, and is only read
 * afterwards. FormatErrorText puts the composed text into a caller's buffer, complete or not at
 * all.
 */
#include "core/error_text.h"

#include <array>
#include <cstring>
#include <string>

namespace tarn {
namespace {

// Order matters: the Table constructor takes the first twelve rows as 201 to 212 and places the
// argument rows straight after them. A new row belongs after those twelve, and the asserted row
// count below has to change with it.
constexpr MessageRow kFixedRows[] = {
    {201, "[Kivara] DeviceType is out of range. [Valid value=0:Brisk 1:Cobalt 2:Camera 3:Encoder 4:Flint]"},
    {202, "[Kivara] AccessType is out of range. [Valid value=0:IE 1:Direct 2:Proxy]"},
    {203, "[Kivara] HttpURL is out of range. [Valid value=255byte or less, single-width alphanumeric characters]"},
    {204, "[Kivara] HttpPort is out of range. [Valid value=0-65535]"},
    {205, "[Kivara] HttpTimeOut is out of range. [Valid value=1-60]"},
    {206, "[Kivara] ProxyName is out of range. [Valid value=255byte or less, single-width alphanumeric characters]"},
    {207, "[Kivara] ProxyPort is out of range. [Valid value=0-65535]"},
    {208, "[Kivara] RetryCount is out of range. [Valid value=0-255]"},
    {209, "[Kivara] RetryTime is out of range. [Valid value=0-600]"},
    {210, "[Kivara] UserName is out of range. [Valid value=255byte or less, single-width alphanumeric characters]"},
    {211, "[Kivara] Password is out of range. [Valid value=255byte or less, single-width alphanumeric characters]"},
    {212, "[Kivara] lHealthCheck is out of range. [Valid value=0:OFF 1:ON]"},
    {601, "[Kivara] Request failed by internal state."},
    {602, "[Kivara] The response of the target device is incorrect."},
    {603, "[Kivara] Username or password is incorrect."},
    {604, "[Kivara] The method is executed for not-supported device."},
    {605, "[Kivara] UID is invalid"},
    {606,
     "[Kivara] Specified control (Pan/Tilt or Zoom) is not supported for this device, specified control is invalid."},
    {607, "[Kivara] Focus is not supported for this device, specified control is invalid."},
    {608, "[Kivara] Pan/Tilt/Zoom has priority, specified control is invalid."},
    {609, "[Kivara] There is no device information of the specified channel."},
    {610, "[Kivara] Auto Pan/Auto Track/Auto Focus is not supported for this device, specified operation is invalid."},
    {611, "[Kivara] This method is already executed."},
    {612, "[Kivara] Trigger on/Trigger off is not supported for this device, specified operation is invalid."},
    {613, "[Kivara] Trigger on/Trigger off is not supported for this device, specified operation is invalid."},
    {614, "[Kivara] Search condition is not specified correctly."},
    {615, "[Kivara] DeviceType mismatch for the target device.[Value=0:Brisk 1:Cobalt 2:Camera 3:Encoder 4:Flint]"},
    {616, "[Kivara] Delete Preset is not supported for this device, specified operation is invalid."},
    {617, "[Kivara] SD backup condition doesn't have priority, SD backup condition is invalid."},
    {618, "[Kivara] StartTime and EndTime is same, or EndTime is smaller than StartTime."},
    {619, "[Kivara] The specified time and date (2035/01/01 00:00:00 or after) is invalid."},
    {620, "[Kivara] Port Forwarding Setting on the target device is OFF."},
    {621, "[Kivara] There is no HTML to get Port Forwarding information."},
    {622, "[Kivara] Set Preset is invalid during Auto Pan."},
    {623, "[Kivara] Home position cannot be set/deleted."},
    {624, "[Kivara] Login error by user excess."},
    {625, "[Kivara] Login error by network impossible."},
    {626, "[Kivara] Login error by host attestation."},
    {627, "[Kivara] Login error by config state."},
    {628, "[Kivara] Login error by measurement."},
    {629, "[Kivara] Login error by config user attestation."},
    {630, "[Kivara] Login error by rebooting state."},
    {631, "[Kivara] Login error by sleep state."},
    {632, "[Kivara] Login error by play only state."},
    {633, "[Kivara] Login error by no disk."},
    {634, "[Kivara] Login error by IP easy setting state."},
    {635, "[Kivara] Login error by change setting state."},
    {636, "[Kivara] Login error by blackout."},
    {637, "[Kivara] Login error by system error."},
    {638, "[Kivara] Login error."},
    {639, "[Kivara] Receive no-content response from a target device."},
    {640, "[Kivara] ABF control is not supported for this device, specified operation is invalid."},
    {641, "[Kivara] Lumora control is not supported for this device, specified operation is invalid."},
    {642, "[Kivara] Search method is not executed."},
    {643, "[Kivara] There is no current device information. Please call GetDevCurrentInfo first."},
    {644, "[Kivara] There is no Keyword in the current device information."},
    {645, "[Kivara] Preset control is not supported for this device, specified operation is invalid."},
    {646, "[Kivara] In case of VMD search, multiple channel cannot be specified."},
    {647, "[Kivara] Preset sequence control is not supported for this device, specified operation is invalid."},
    {648, "[Kivara] Auto sort control is not supported for this device, specified operation is invalid."},
    {649, "[Kivara] Patrol control is not supported for this device, specified operation is invalid."},
    {650, "[Kivara] Specified patrol number is not supported for this device."},
    {651, "[Kivara] The specified time and date (2036/01/01 00:00:00 or after) is invalid."},
    {652, "[Kivara] The specified time and date (2005/12/31 23:59:59 or before) is invalid."},
    {653, "[Kivara] Time and date format is invalid. [Format = YYYY/MM/DD hh:mm:ss]"},
    {701, "[Kivara] Failed to InternetOpen."},
    {702, "[Kivara] Failed to InternetConnect."},
    {703, "[Kivara] Failed to HttpOpenRequest."},
    {704, "[Kivara] Failed to HttpSendRequest."},
    {705, "[Kivara] Failed to authentication of login."},
    {706, "[Kivara] There is no specified URL."},
    {707, "[Kivara] Access denied from device."},
    {708, "[Kivara] Error occurred inside device."},
    {709, "[Kivara] Error occurred with HTTP response or other."},
    {710, "[Kivara] No response and timeout."},
    {711, "[Kivara] Failed to HttpQueryInfo."},
    {712, "[Kivara] Failed to InternetReadFile."},
    {901, "[Kivara] Failed to allocate memory."},
    {902, "[Kivara] Failed to create thread."},
    {903, "[Kivara] Failed to create class."},
    {999, "[Kivara] The exception error occurred."},
};

// The position is the function id, so the order must follow Fn: entry 2 is Login, entry 21 is
// GetLog. An entry inserted in the middle would shift the names of all later ids. Entry 0 is the
// text for an error without an operation.
constexpr const char* kUsedFunctionNames[] = {
    "( )",
    "(SetParameter)",
    "(Login)",
    "(Logout)",
    "(SetUID)",
    "(GetUID)",
    "(StopConnection)",
    "(SetOnErrorListener)",
    "(SetOnDeviceStatusListener)",
    "(SetOnOperationStatusListener)",
    "(SetOnAlarmStatusListener)",
    "(SetOnPortStatusListener)",
    "(SetOnRecCtrlStatusListener)",
    "(CamControl)",
    "(SetCamPosition)",
    "(GetCamPosition)",
    "(CamOperation)",
    "(AlarmOperation)",
    "(PortControl)",
    "(SearchOperation)",
    "(RecControl)",
    "(GetLog)",
    "(GetConnectedCamInfo )",
    "(GetDeviceInfo)",
    "(GetSearchResult )",
    "(GetLastMessage)",
    "(GetLastError)",
    "(GetRecControlStatus)",
    "(GetAlarmStatus)",
    "(GetCamOperationStatus)",
    "(ListennerThread)",
    "(HealthCheck)",
    "(SearchOperationEx)",
    "(GetDevTimeZone)",
    "(VMDSearchOperationEx)",
    "(SearchCancel)",
    "(CamAuxControl)",
    "(GetCamAuxStatus)",
    "(CamCentering)",
    "(GetDeviceCurrentInfo)",
    "(GetInfoString)",
    "(GetCamAspectRatio)",
    "(SetMultiAutoStMode)",
    "(SetCameraTime)",
    "(SetPersonalID)",
    "(CameraLEDControl)",
};

// Used alone, without a function name, when no row has the code's detail.
constexpr const char* kNotDefined = "Error message is not defined.";

// The argument-check rows 310 to 349 follow one rule; they are built once.
struct Table {
  // Owns the characters that the argument rows point to, so these strings must stay unchanged and
  // live as long as the rows. A copied Table would have rows pointing into the original's strings.
  std::array<std::string, 40> argument_texts;
  std::array<MessageRow, kMessageRows> rows{};

  Table() {
    std::size_t n = 0;
    std::size_t fixed = 0;
    for (; fixed < 12; ++fixed) rows[n++] = kFixedRows[fixed];  // 201 to 212
    for (uint32_t p = 1; p <= 4; ++p) {
      for (uint32_t m = 0; m <= 9; ++m) {
        // For p = 2 and m = 3 the slot is 13, the detail is 323 and the text is "[Kivara]
        // Parameter[2] Member of structure[3] parameter error."
        std::string& text = argument_texts[(p - 1) * 10 + m];
        text = "[Kivara] Parameter[" + std::to_string(p) + "] ";
        // Member 0 stands for the argument itself, so detail 320 names only parameter 2.
        if (m != 0) text += "Member of structure[" + std::to_string(m) + "] ";
        text += "parameter error.";
        // The pointer is taken once the text is complete, because a later append could move the
        // characters.
        rows[n++] = MessageRow{300 + 10 * p + m, text.c_str()};
      }
    }
    // Continues at the thirteenth fixed row, 601. Fixed and argument rows come to 81 + 40 = 121,
    // and these writes are not bounded, so kMessageRows must be at least that. Remaining rows get
    // detail 0 and an empty text.
    for (; fixed < sizeof(kFixedRows) / sizeof(kFixedRows[0]); ++fixed) rows[n++] = kFixedRows[fixed];
    while (n < kMessageRows) rows[n++] = MessageRow{0, ""};
  }
};

// The local static is built on the first call, and the language makes concurrent first calls wait
// for it. The row and text pointers handed out stay valid until the program's static objects are
// destroyed.
const Table& TheTable() {
  static const Table table;
  return table;
}

}  // namespace

// Checks the number of rows only; neither their order nor a duplicate detail would be caught.
static_assert(sizeof(kFixedRows) / sizeof(kFixedRows[0]) == 81, "81 fixed messages");
static_assert(sizeof(kUsedFunctionNames) / sizeof(kUsedFunctionNames[0]) == 46, "function ids 0 to 45");

const MessageRow* MessageTable() { return TheTable().rows.data(); }

const char* FunctionName(std::size_t id) {
  // Entries 46 to 99 of the table are empty texts.
  constexpr std::size_t used = sizeof(kUsedFunctionNames) / sizeof(kUsedFunctionNames[0]);
  // Also catches a negative function number, which the cast in ErrorText turns into a huge id.
  if (id >= kFunctionNameEntries) return "";
  return id < used ? kUsedFunctionNames[id] : "";
}

// For 32202603 the detail is 603 and the function is 2603 / 1000 = 2, giving "[Kivara] Username or
// password is incorrect.(Login)". The leading and stage digits do not affect the text.
std::string ErrorText(int32_t code) {
  const int32_t detail = code % 1000;
  const MessageRow* rows = MessageTable();
  for (std::size_t i = 0; i < kMessageRows; ++i) {
    // The remainder of a negative code is negative or 0, and the sign test keeps a negative one
    // from being converted to a large unsigned detail. The first matching row wins.
    if (detail >= 0 && rows[i].detail == static_cast<uint32_t>(detail)) {
      // Taking the remainder by 100000 drops the stage digit and those above it, leaving two
      // digits for the function.
      const int32_t function = (code % 100000) / 1000;
      return std::string(rows[i].text) + FunctionName(static_cast<std::size_t>(function));
    }
  }
  return kNotDefined;
}

// Returns false without touching text when the buffer is null, has no room or is too small; the
// message is never cut short.
bool FormatErrorText(int32_t code, char* text, long size) {
  if (text == nullptr || size <= 0) return false;
  const std::string composed = ErrorText(code);
  // The terminator counts: the 29 characters of the "not defined" text need a size of 30. The cast
  // keeps the value because size is known to be positive here.
  if (composed.size() + 1 > static_cast<unsigned long>(size)) return false;
  std::memcpy(text, composed.c_str(), composed.size() + 1);
  return true;
}

}  // namespace tarn
