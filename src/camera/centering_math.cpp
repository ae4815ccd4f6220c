/*
 * Turns a clicked point into camera movement by integer arithmetic alone. A picture coordinate is
 * rescaled to the reference frame, then becomes either signed step counts, which PlanTimedMoves
 * splits into at most two timed moves, or a grid cell.
 */
#include "camera/centering_math.h"

#include <algorithm>
#include <cstdlib>

namespace tarn {
namespace {

int64_t FloorDiv(int64_t a, int64_t b) { return a / b; }           // a >= 0, b > 0
int64_t CeilDiv(int64_t a, int64_t b) { return (a + b - 1) / b; }  // a >= 0, b > 0

// floor(p / band) below the centre, ceil(p / band) above it, minus offset.
int32_t Steps(int32_t p, int32_t centre, int32_t band, int32_t offset) {
  if (p == centre) return 0;
  // Rounding away from the centre on both sides keeps a point just off it from giving 0 steps: x =
  // 319 gives 4 - 5 = -1 and x = 321 gives 6 - 5 = 1, where rounding down would give 0.
  const int64_t bands = p < centre ? FloorDiv(p, band) : CeilDiv(p, band);
  return static_cast<int32_t>(bands - offset);
}

Direction Straight(bool horizontal, int32_t n) {
  if (horizontal) return n < 0 ? Direction::kLeft : Direction::kRight;
  return n < 0 ? Direction::kUp : Direction::kDown;
}

Direction Diagonal(int32_t h, int32_t v) {
  if (h < 0) return v < 0 ? Direction::kLeftUp : Direction::kLeftDown;
  return v < 0 ? Direction::kRightUp : Direction::kRightDown;
}

}  // namespace

int32_t Rescale(int64_t position, int64_t size, int32_t reference) {
  // Multiplying before dividing keeps the fraction: 100 of 1280 on 640 gives 50, not 0.
  return static_cast<int32_t>(position * reference / size);
}

int32_t HorizontalSteps(int32_t x) { return Steps(x, kReferenceWidth / 2, 64, 5); }
int32_t VerticalSteps(int32_t y) { return Steps(y, kReferenceHeight / 2, 60, 4); }

int32_t GridCell(int32_t position, int32_t frame) {
  const int64_t centre = frame / 2;
  if (position == centre) return 16;
  // position x 32 / frame, rounded down below the centre and up above it.
  const int64_t scaled = static_cast<int64_t>(position) * 32;
  return static_cast<int32_t>(position < centre ? FloorDiv(scaled, frame) : CeilDiv(scaled, frame));
}

std::vector<TimedMove> PlanTimedMoves(int32_t h, int32_t v) {
  const int32_t ah = std::abs(h);
  const int32_t av = std::abs(v);
  if (ah == 0 && av == 0) return {TimedMove{false, Direction::kLeft, 1}};
  if (ah == 0) return {TimedMove{true, Straight(false, v), av}};
  if (av == 0) return {TimedMove{true, Straight(true, h), ah}};
  // For (5, -2), d is 2: two steps right-up, then 5 - 2 = 3 steps right.
  const int32_t d = std::min(ah, av);
  std::vector<TimedMove> moves{TimedMove{true, Diagonal(h, v), d}};
  if (ah != av) {
    const bool horizontal = ah > av;
    moves.push_back(TimedMove{true, Straight(horizontal, horizontal ? h : v), std::max(ah, av) - d});
  }
  return moves;
}

}  // namespace tarn
