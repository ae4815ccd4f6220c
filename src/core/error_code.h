// Composition of the library's eight-digit error numbers:
// 3 L S F F D D D = 30000000 + leading + stage + function id x 1000 + detail.
#ifndef TARN_CORE_ERROR_CODE_H_
#define TARN_CORE_ERROR_CODE_H_

#include <cstdint>

namespace tarn {

constexpr uint32_t MakeErrorCode(uint32_t leading, uint32_t stage, uint32_t function_part, uint32_t category,
                                 uint32_t number) {
  return leading + stage + function_part + category + number + 30000000u;
}

// The leading digit L and the stage digit S.
enum class Lead : uint32_t { k1 = 1000000, k2 = 2000000 };
enum class Stage : uint32_t { k1 = 100000, k2 = 200000, k3 = 300000, k9 = 900000 };

// The operation named in an error text; the index of the function-name table.
enum class Fn : uint32_t {
  kNone = 0,
  kSetParameter = 1,
  kLogin = 2,
  kLogout = 3,
  kSetUID = 4,
  kGetUID = 5,
  kStopConnection = 6,
  kSetOnErrorListener = 7,
  kSetOnDeviceStatusListener = 8,
  kSetOnOperationStatusListener = 9,
  kSetOnAlarmStatusListener = 10,
  kSetOnPortStatusListener = 11,
  kSetOnRecCtrlStatusListener = 12,
  kCamControl = 13,
  kSetCamPosition = 14,
  kGetCamPosition = 15,
  kCamOperation = 16,
  kAlarmOperation = 17,
  kPortControl = 18,
  kSearchOperation = 19,
  kRecControl = 20,
  kGetLog = 21,
  kGetConnectedCamInfo = 22,
  kGetDeviceInfo = 23,
  kGetSearchResult = 24,
  kGetLastMessage = 25,
  kGetLastError = 26,
  kGetRecControlStatus = 27,
  kGetAlarmStatus = 28,
  kGetCamOperationStatus = 29,
  kListenerThread = 30,
  kHealthCheck = 31,
  kSearchOperationEx = 32,
  kGetDevTimeZone = 33,
  kVMDSearchOperationEx = 34,
  kSearchCancel = 35,
  kCamAuxControl = 36,
  kGetCamAuxStatus = 37,
  kCamCentering = 38,
  kGetDeviceCurrentInfo = 39,
  kGetInfoString = 40,
  kGetCamAspectRatio = 41,
  kSetMultiAutoStMode = 42,
  kSetCameraTime = 43,
  kSetPersonalID = 44,
  kCameraLEDControl = 45,
};

// The error number of a failure: detail is the three-digit message number
// (category and number together, e.g. 639 or a channel detail such as 705).
constexpr int32_t ErrorCodeOf(Lead lead, Stage stage, Fn fn, uint32_t detail) {
  return static_cast<int32_t>(MakeErrorCode(static_cast<uint32_t>(lead), static_cast<uint32_t>(stage),
                                            static_cast<uint32_t>(fn) * 1000u, 0, detail));
}

// The same from the digits L (1 or 2) and S (1, 2, 3 or 9).
constexpr int32_t ErrorCodeFromDigits(int lead_digit, int stage_digit, Fn fn, uint32_t detail) {
  return static_cast<int32_t>(MakeErrorCode(static_cast<uint32_t>(lead_digit) * 1000000u,
                                            static_cast<uint32_t>(stage_digit) * 100000u,
                                            static_cast<uint32_t>(fn) * 1000u, 0, detail));
}

// Argument-check details: 300 + 10 x argument position (+ member position).
constexpr uint32_t ArgDetail(uint32_t argument, uint32_t member = 0) { return 300 + 10 * argument + member; }

}  // namespace tarn

#endif  // TARN_CORE_ERROR_CODE_H_
