#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "fuzz_check.h"
#include "info/log_answer.h"

using namespace tarn;

// First byte: device type (low 3 bits), log kind (next 2 bits) and record
// count 1 to 8 (next 3 bits); the rest is the answer. The records sit
// between guard bytes that must stay untouched.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  const int32_t device_type = data[0] % 5;
  const LogKind kind = static_cast<LogKind>((data[0] >> 3) & 3);
  const long count = ((data[0] >> 5) & 7) + 1;
  const std::string_view answer(reinterpret_cast<const char*>(data + 1), size - 1);

  struct Guarded {
    char before[16];
    KivaraLogInfo records[8];
    char after[16];
  } g;
  std::memset(&g, 0x5a, sizeof g);
  const LogReadResult r = ReadLogAnswer(answer, device_type, kind, g.records, count);
  FUZZ_CHECK(r.detail == 0 || r.detail == kDetailLogMalformed);
  FUZZ_CHECK(r.filled >= 0 && r.filled <= count);
  for (char c : g.before) FUZZ_CHECK(c == 0x5a);
  for (char c : g.after) FUZZ_CHECK(c == 0x5a);
  static const KivaraLogInfo zero{};
  for (long i = r.filled; i < count; ++i) FUZZ_CHECK(std::memcmp(&g.records[i], &zero, sizeof zero) == 0);
  const auto* beyond = reinterpret_cast<const unsigned char*>(&g.records[count]);
  for (std::size_t i = 0; i < sizeof(KivaraLogInfo) * static_cast<std::size_t>(8 - count); ++i) {
    FUZZ_CHECK(beyond[i] == 0x5a);
  }
  TimeDifferenceMinutes(answer);
  return 0;
}
