// The answer of a camera's absolute-position page: PAN=, TILT=, ZOOM= and
// FOCUS=, each value ended by "&".
#ifndef TARN_CAMERA_POSITION_ANSWER_H_
#define TARN_CAMERA_POSITION_ANSWER_H_

#include <cstdint>
#include <string_view>

namespace tarn {

struct PositionAnswer {
  int detail = 0;  // 0, or 709 (leading 2, stage 2): the values are then 0
  int32_t pan = 0;
  int32_t tilt = 0;
  int32_t zoom = 0;
  int32_t focus = 0;
};

// The longest value text a camera writes between a key and its "&".
inline constexpr std::size_t kPositionValueMax = 7;

// From the first occurrence of each key, the value up to the next "&", read
// as a signed decimal (leading blanks, digits up to the first other
// character). A key or its "&" missing gives 709, and so does a value text
// longer than kPositionValueMax characters: no camera writes one, so the
// answer is taken as damaged rather than read in part.
PositionAnswer ParsePositionAnswer(std::string_view body);

}  // namespace tarn

#endif  // TARN_CAMERA_POSITION_ANSWER_H_
