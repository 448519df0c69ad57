#pragma once
// A tempo-synchronised echo for one channel. The engine owns two, created at start-up and when
// its rate changes; the mixer runs a slice of 32-bit sums through each on the rendering thread.
// The line is made for the longest delay at the engine's rate, so no delay time needs an
// allocation.

#include <cstdint>
#include <vector>

namespace tamboro {

class TDelay {
 public:
  // The longest delay, and the delay for no sixteenths, in frames at 44100 Hz; they last as
  // long at every rate.
  static constexpr int kMaxLength = 65535;
  static constexpr int kLengthWithoutTime = 192;
  // The line's size at 44100 Hz: two beyond the longest circle.
  static constexpr int kLineSize = kMaxLength + 2;

  // The longest delay in frames at `sampleRate`.
  static int32_t MaxLength(int32_t sampleRate) noexcept;

  // A zero line for the longest delay at `sampleRate` and writePos 0; length, loopEnd and
  // feedback are 0 until SetTime. Allocates only when the line grows.
  void Create(int32_t sampleRate);

  // The delay becomes `sixteenths` sixteenth notes at `tempo` and `sampleRate` (as long as
  // kLengthWithoutTime for 0), at most MaxLength(sampleRate) frames and what the line holds. A
  // tempo of 0 or below keeps the previous time. writePos stays where it is: the echoes already
  // in the line come back at the new spacing.
  void SetTime(int tempo, int sixteenths, double feedback, int32_t sampleRate) noexcept;

  // Adds the echo to `count` sums of `buffer` and sends nearest(sum × level) into the line.
  void Process(int32_t* buffer, int count, double level) noexcept;

  // Silences the whole line; writePos, length and feedback stay.
  void Clear() noexcept;

  int32_t length = 0;
  // Two beyond the longest circle; made for 44100 Hz until Create says otherwise.
  std::vector<int32_t> line = std::vector<int32_t>(kLineSize);
  int32_t writePos = 0;
  double feedback = 0.0;
  int32_t loopStart = 0;
  int32_t loopEnd = 0;
};

}  // namespace tamboro
