/*
 * Fetches one of a recorder's logs and has it parsed straight into the caller's array. Session
 * state, device family and arguments are checked first, so a refused call sends no request and
 * leaves the array untouched; the page then goes from FetchPage to ReadLogAnswer.
 */
#include "info/device_log.h"

#include <string>

#include "core/device_request.h"
#include "core/device_type.h"
#include "info/log_answer.h"

namespace tarn {
namespace {

// Indexed by kind, so the row order must follow the kind numbers. Each row takes the UID, then the
// TEMP number.
constexpr const char* kLogUrls[] = {
    "/cgi-bin/loglist.cgi?UID=%s&KIND=ACCESS&HTML=sdk_accesslog.html&TEMP=%ld",
    "/cgi-bin/loglist.cgi?UID=%s&KIND=NW&HTML=sdk_networklog.html&TEMP=%ld",
    "/cgi-bin/loglist.cgi?UID=%s&KIND=ERR&HTML=sdk_errorlog.html&TEMP=%ld",
    "/cgi-bin/loglist.cgi?UID=%s&KIND=EVENT&HTML=sdk_eventlog.html&TEMP=%ld",
};

}  // namespace

long DeviceLog::Get(long kind, long count, KivaraLogInfo* entries) {
  constexpr Fn fn = Fn::kGetLog;
  if (core_.State() != kLoggedIn) return core_.Fail(Lead::k2, Stage::k1, fn, 601);
  const int32_t device_type = core_.DeviceType();
  if (!IsRecorder(device_type)) return core_.Fail(Lead::k2, Stage::k1, fn, 604);
  if (kind < 0 || kind > 3) return core_.Fail(Lead::k2, Stage::k1, fn, ArgDetail(1));
  // A count beyond what an array of records can hold is refused before
  // anything is sent or sized from it.
  if (count < 1 || count > kMaxLogRecords) return core_.Fail(Lead::k2, Stage::k1, fn, ArgDetail(2));
  if (entries == nullptr) return core_.Fail(Lead::k2, Stage::k1, fn, ArgDetail(3));

  std::string answer;
  const std::string path = Format(kLogUrls[kind], core_.Uid().c_str(), TempValue());
  if (int32_t code = FetchPage(core_.Params(), path, fn, &answer); code != 0) return core_.Fail(code);
  // The number of filled records is not passed on: ReadLogAnswer zeroes the whole array first, so
  // records beyond the log's end read as zero.
  const LogReadResult read = ReadLogAnswer(answer, device_type, static_cast<LogKind>(kind), entries, count);
  if (read.detail != 0) return core_.Fail(Lead::k2, Stage::k2, fn, static_cast<uint32_t>(read.detail));
  return 0;
}

}  // namespace tarn
