/*
 * Gives the same arbitrary text to the camera and the recorder time zone parsers, the latter once
 * for each value of its model flag, and checks ranges and text forms. Offsets are checked only
 * after a successful parse, but period texts and numbers must be valid after a failure too.
 */
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "camera/time_zone_answer.h"
#include "fuzz_check.h"

using namespace tarn;

namespace {

void CheckText(const char (&text)[20]) {
  // Bounded, so an unterminated text gives 20 and fails the check; 19 is the length of "YYYY/MM/DD
  // hh:mm:ss", and 0 means no period.
  const std::size_t n = strnlen(text, sizeof text);
  FUZZ_CHECK(n == 0 || n == 19);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);

  KivaraTimezoneInfo camera{};
  const uint32_t camera_detail = ParseCameraTimeZone(text, &camera);
  FUZZ_CHECK(camera_detail == 0 || camera_detail == kMalformed);
  if (camera_detail == 0) {
    FUZZ_CHECK(camera.lSummerTime >= 0 && camera.lSummerTime <= 9);
    FUZZ_CHECK(camera.lTimeZone >= -720 && camera.lTimeZone <= 780);
  }

  if (const auto mode = ParseRecorderSummerMode(text)) FUZZ_CHECK(*mode >= 0 && *mode <= 99);
  for (bool models_12_13 : {false, true}) {
    KivaraTimezoneInfo info{};
    RecorderPeriods periods;
    const uint32_t detail = ParseRecorderTimeZone(text, models_12_13, &info, &periods);
    FUZZ_CHECK(detail == 0 || detail == kMalformed);
    if (detail == 0) FUZZ_CHECK(info.lTimeZone >= -720 && info.lTimeZone <= 780);
    for (const KivaraDstPeriod& p : info.DstPeriod) {
      CheckText(p.szOnTime);
      CheckText(p.szOffTime);
    }
    for (int i = 0; i < kSummerTimePeriods; ++i) {
      // The upper bound is the largest ten-digit number, so a period time such as 2603290200 fits
      // only in 64 bits.
      FUZZ_CHECK(periods.on[i] >= 0 && periods.on[i] <= 9999999999LL);
      FUZZ_CHECK(periods.off[i] >= 0 && periods.off[i] <= 9999999999LL);
    }
    if (const auto now = ParseDeviceClock(text)) {
      FUZZ_CHECK(*now >= 0 && *now <= 9999999999LL);
      (void)InSummerTime(periods, *now);
    }
  }
  return 0;
}
