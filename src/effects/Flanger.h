#pragma once
// A flanger for one channel: a short line whose read point a sine sweep moves, fed back into
// itself and mixed with the dry signal. The engine owns two, created once at start-up; the
// sine table is computed there, so processing calls no trigonometric function.

#include <array>
#include <cstdint>

namespace tamboro {

class TFlanger {
 public:
  static constexpr int kLineSize = 1501;
  static constexpr int kLfoSize = 1000;
  // The interpolated read may touch the entry just past the circle, so the circle stops one
  // short of the line's end.
  static constexpr int kMaxLength = kLineSize - 2;

  // Zero line, the sine table, writePos 0; every other field 0.
  void Create() noexcept;

  // Greatest delay nearest(depth × 1.5) frames at 44100 Hz (at most kMaxLength), sweep advance
  // rate / 2205 per frame at 44100 Hz; both last as long in seconds at `sampleRate`. Always
  // clears the line, but keeps the sweep's phase unless the length changes.
  void Setup(int depth, int rate, double feedback, int32_t sampleRate) noexcept;

  // Runs `count` sums of `buffer` through the flanger; `mix` is the swept signal's share.
  // Leaves the buffer alone until the first Setup has given the line a length.
  void Process(int32_t* buffer, int count, double mix) noexcept;

  // Silences the whole line.
  void Clear() noexcept;

  // Moves the line and the sweep on by `count` frames of input, writing the swept signal.
  void Sweep(const int32_t* buffer, double* swept, int count) noexcept;

  int32_t length = 0;
  std::array<double, kLineSize> line{};
  std::array<double, kLfoSize> lfo{};
  double phase = 0.0;
  double rate = 0.0;
  int32_t writePos = 0;
  double feedback = 0.0;
  int32_t loopStart = 0;
  int32_t loopEnd = 0;
  int32_t ringLen = 0;
};

}  // namespace tamboro
