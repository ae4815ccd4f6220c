/*
 * Reads a recorder's logs and both devices' current information through the library, prints them
 * and checks a few known entries. A log is fetched into a fixed number of records, trimmed to the
 * filled ones and printed as an indented table. For the current information, GetDeviceCurrentInfo
 * has to fill the store first, and GetInfoString then reads single keys from it. The event-log
 * check relies on an alarm and a recording having taken place on the recorder beforehand.
 */
#include "tools/demo_info.h"

#include <sstream>
#include <string>
#include <vector>

#include "kivara/kivara_values.h"
#include "tools/current_info_view.h"
#include "tools/device_text.h"

namespace tarn::tool {
namespace {

constexpr long kRecorderType = kivara::device_type::kCobalt;

// The log's filled records, shown as the `kivara logs` table, indented.
std::vector<KivaraLogInfo> ShowLog(DemoScript& script, CKivara& recorder, long kind, long count) {
  // GetLog writes through a plain pointer, so the array must already hold as many records as the
  // call asks for.
  std::vector<KivaraLogInfo> records(static_cast<std::size_t>(count));
  const std::string call =
      "recorder.GetLog(" + std::to_string(kind) + " " + LogKindName(kind) + ", " + std::to_string(count) + ", records)";
  // A failed call has its error printed by Result and gives an empty list, which the callers'
  // checks then report as a failure.
  if (script.Result(recorder, call, recorder.GetLog(kind, count, records.data())) != 0) return {};
  records = FilledRecords(records);
  std::ostringstream table;
  PrintLog(kind, kRecorderType, records, table);
  std::string text;
  std::istringstream lines(table.str());
  for (std::string line; std::getline(lines, line);) text += "    " + line + "\n";
  script.out().Write(text);
  return records;
}

// Compares the whole field, so "ALARM" does not match a longer text that merely contains it.
bool HasText(const std::vector<KivaraLogInfo>& records, const std::string& text) {
  for (const KivaraLogInfo& r : records) {
    if (FieldText(r.szValue4) == text) return true;
  }
  return false;
}

void Logs(DemoScript& script, CKivara& camera, CKivara& recorder) {
  script.Section("Device logs (GetLog)");
  script.Say("The simulated recorder logs logins, alarms and recording changes, newest first:");
  const std::vector<KivaraLogInfo> access = ShowLog(script, recorder, 0, 4);
  // The empty test comes first because a failed or empty log has no record 0 to look at.
  script.Check(!access.empty() && FieldText(access[0].szValue4) == "USER LOGIN", "the demo's login is the newest");
  const std::vector<KivaraLogInfo> events = ShowLog(script, recorder, 3, 8);
  script.Check(HasText(events, "ALARM") && HasText(events, "REC START") && HasText(events, "REC STOP"),
               "the alarm and the recording of the steps above are in the event log");
  script.Say("The network log's identifiers are turned into names:");
  const std::vector<KivaraLogInfo> network = ShowLog(script, recorder, 1, 2);
  script.Check(
      !network.empty() && FieldText(network[0].szProtocol) == "HTTP" && FieldText(network[0].szValue4) == "<HTTP>LOGIN",
      "protocol 6 is HTTP, message 42 <HTTP>LOGIN");
  KivaraLogInfo record{};
  script.ExpectError(camera, "camera.GetLog(0, 1, &record)", camera.GetLog(kivara::log_kind::kAccess, 1, &record),
                     kivara::error::kNotSupported);
}

// Returns an empty string when the call fails, so a caller cannot tell a refused key from one
// stored empty; only the printed result shows the difference.
std::string Value(DemoScript& script, CKivara& device, const std::string& name, const std::string& key) {
  char value[256] = {};
  const long result = device.GetInfoString(key.c_str(), value, sizeof value);
  script.Result(device, name + ".GetInfoString(\"" + key + "\", value, 256)", result);
  if (result != 0) return {};
  script.Say("  value: \"" + Printable(value) + "\"");
  return value;
}

void CurrentInfo(DemoScript& script, CKivara& camera, sim::SimDevice& camera_sim, CKivara& recorder,
                 sim::SimDevice& recorder_sim) {
  script.Section("Current information (GetDeviceCurrentInfo, GetInfoString)");
  script.Say("The recorder's identity, status and extended-information pages go into the store:");
  std::size_t mark = LogMark(recorder_sim);
  script.Result(recorder, "recorder.GetDeviceCurrentInfo()", recorder.GetDeviceCurrentInfo());
  script.ShowRequests(recorder_sim, mark, {"/cgi-bin/getinfo.cgi", "/cgi-bin/status.cgi", "/cgi-bin/as_getinfo.cgi"});
  const std::string clock = Value(script, recorder, "recorder", "CUR_TIME");
  // A text such as 12:34:56 has 8 characters with colons at indexes 2 and 5. The size is tested
  // first so that both indexes exist.
  script.Check(clock.size() == 8 && clock[2] == ':' && clock[5] == ':', "the device clock as hh:mm:ss");
  script.Check(Value(script, recorder, "recorder", "CH_NUM") == "64", "the extended information: 64 channels");
  script.Say("Keys are read from the store without a request; the clock's parts are not kept:");
  // Marked after the store has been filled, so a request caused by one of the key lookups below
  // would lengthen the log and fail the check.
  mark = LogMark(recorder_sim);
  char value[256] = {};
  script.ExpectError(recorder, "recorder.GetInfoString(\"HH\", value, 256)",
                     recorder.GetInfoString("HH", value, sizeof value), kivara::error::kNoSuchKey);
  // CUR_TIME has 8 characters and needs 9 bytes with its terminator, so a stated size of 8 is
  // refused with 330 although the buffer itself is larger.
  script.ExpectError(recorder, "recorder.GetInfoString(\"CUR_TIME\", value, 8) (no room for the terminator)",
                     recorder.GetInfoString("CUR_TIME", value, 8), 330);
  script.Check(LogMark(recorder_sim) == mark, "nothing was sent");

  script.Say("The camera's information and settings pages, its preset names one key each:");
  mark = LogMark(camera_sim);
  script.Result(camera, "camera.GetDeviceCurrentInfo()", camera.GetDeviceCurrentInfo());
  script.ShowRequests(camera_sim, mark, {"/cgi-bin/getinfo", "/cgi-bin/setdata"});
  const std::string first = Value(script, camera, "camera", "PREPOSINAME_01");
  const std::string third = Value(script, camera, "camera", "PREPOSINAME_03");
  script.Check(!first.empty() && !third.empty(), "preset names 1 and 3 are in the store");
}

}  // namespace

void DemoInfoQueries(DemoScript& script, CKivara& camera, sim::SimDevice& camera_sim, CKivara& recorder,
                     sim::SimDevice& recorder_sim) {
  Logs(script, camera, recorder);
  CurrentInfo(script, camera, camera_sim, recorder, recorder_sim);
}

}  // namespace tarn::tool
