#pragma once
// A tempo-synchronised echo for one channel. The engine owns two, created once at start-up;
// the mixer runs a slice of 32-bit sums through each on the rendering thread. The line is a
// fixed array, so no delay time needs an allocation.

#include <array>
#include <cstdint>

namespace tamboro {

class TDelay {
 public:
  static constexpr int kLineSize = 65537;
  static constexpr int kMaxLength = 65535;

  // A zero line and writePos 0; length, loopEnd and feedback are 0 until SetTime.
  void Create() noexcept;

  // The delay becomes `sixteenths` sixteenth notes at `tempo` (192 frames for 0), at most
  // kMaxLength frames. A tempo of 0 or below keeps the previous time. writePos stays where it
  // is: the echoes already in the line come back at the new spacing.
  void SetTime(int tempo, int sixteenths, double feedback) noexcept;

  // Adds the echo to `count` sums of `buffer` and sends nearest(sum × level) into the line.
  void Process(int32_t* buffer, int count, double level) noexcept;

  // Silences the whole line; writePos, length and feedback stay.
  void Clear() noexcept;

  int32_t length = 0;
  std::array<int32_t, kLineSize> line{};
  int32_t writePos = 0;
  double feedback = 0.0;
  int32_t loopStart = 0;
  int32_t loopEnd = 0;
};

}  // namespace tamboro
