// The arithmetic of centering on a clicked point: rescaling to the reference
// frame, the step counts, the grid cell and the plan of a timed sequence of
// direction commands. Pure functions.
#ifndef TARN_CAMERA_CENTERING_MATH_H_
#define TARN_CAMERA_CENTERING_MATH_H_

#include <cstdint>
#include <vector>

namespace tarn {

inline constexpr int32_t kReferenceWidth = 640;
inline constexpr int32_t kReferenceHeight = 480;      // 4:3 pictures
inline constexpr int32_t kReferenceWideHeight = 360;  // 16:9 pictures
// The largest picture side accepted: no picture is wider or taller.
inline constexpr int64_t kMaxPictureSide = 65535;

// position x reference / size, in 64-bit arithmetic, truncated toward zero.
// size must be at least 1.
int32_t Rescale(int64_t position, int64_t size, int32_t reference);

// Steps from the centre of the 640 x 480 frame: horizontal -5..5 in 64-column
// bands, vertical -4..4 in 60-row bands; 0 exactly at the centre.
int32_t HorizontalSteps(int32_t x);
int32_t VerticalSteps(int32_t y);

// The grid cell 0..32 of a reference coordinate in a frame of `frame`
// points: 16 exactly at the centre, else the cell of frame/32 points that
// holds it, counted down below the centre and up above it. The request then
// carries 32 minus the cell.
int32_t GridCell(int32_t position, int32_t frame);

enum class Direction { kLeft, kRight, kUp, kDown, kLeftUp, kLeftDown, kRightUp, kRightDown };

struct TimedMove {
  bool move = false;  // false: only the wait, no start request
  Direction direction = Direction::kLeft;
  int32_t steps = 0;  // step times to wait before the stop request
};

// The moves that bring the camera by (h, v) steps: diagonal first as far as
// both go, then straight for the rest; a wait of one step and nothing else
// when both are 0. Each move ends with a stop request.
std::vector<TimedMove> PlanTimedMoves(int32_t h, int32_t v);

}  // namespace tarn

#endif  // TARN_CAMERA_CENTERING_MATH_H_
