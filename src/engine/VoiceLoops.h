#pragma once
// The hot loops of the mixer, one version per instruction set: they add the rounded products of
// a voice's 16-bit values and its gain to the slice's sums, and run the delay lines. Every
// version computes the same integers.

#include <bit>
#include <cstdint>

#include "engine/InstructionSet.h"

namespace tamboro {

// An interpolating read whose positions all lie on a grid of 2^-shift with shift <= 36 and stay
// below 2^52 grid units: they are then exact as integers and as doubles, and lo + f × (hi - lo)
// of two 16-bit values is an exact double. Frame k of the read is at position + k × step
// (in grid units, step > 0, position > 0), and reads frames lo = ceil(p) - 1 and lo + 1 with the
// weight f = frac(p) of the second, so a whole-number position reads the frame before it.
// 2^exponent for |exponent| < 1000, from its bits: a call to ldexp would cost more than some of
// the loops it sets up.
constexpr double PowerOfTwo(int exponent) noexcept {
  return std::bit_cast<double>(static_cast<uint64_t>(1023 + exponent) << 52);
}

struct GridRead {
  int64_t position;
  int64_t step;
  int shift;
  int count;  // frames of the slice the voice sounds in
  bool ends;  // whether it stops within the slice
};

struct VoiceLoops {
  // sums[i] += nearest(values[i] × gain) for i < count.
  void (*scale)(const int16_t* values, int count, double gain, int32_t* sums) noexcept;
  // sums[k] += nearest(nearest(value lo + f × (value lo+1 - value lo)) × gain) for the frames of
  // a mono read.
  void (*monoGrid)(const int16_t* data, const GridRead& read, double gain, int32_t* sums) noexcept;
  // The same for each side of a stereo read, into left/right pairs of sums.
  void (*stereoGrid)(const int16_t* data, const GridRead& read, double gain,
                     int32_t* sums) noexcept;
  // For i < count, in order: d = line[i]; line[i] = nearest(buffer[i] × level) +
  // nearest(d × feedback); buffer[i] += d. Each slot is read before it is written.
  void (*delay)(int32_t* buffer, int32_t* line, int count, double level, double feedback) noexcept;
  // For i < count: buffer[i] = NearestOfTwoProducts(buffer[i], dry, wet[i], mix, scale), the
  // flanger's blend of its input with the swept signal.
  void (*blend)(int32_t* buffer, const double* wet, int count, double dry, double mix,
                double scale) noexcept;
};

// Each set's loops; the avx2, fma and avx512 ones exist in x86-64 builds with vector code only.
extern const VoiceLoops kBaselineVoiceLoops;
extern const VoiceLoops kAvx2VoiceLoops;
extern const VoiceLoops kFmaVoiceLoops;
extern const VoiceLoops kAvx512VoiceLoops;

// The loops of one instruction set; the baseline's for a set this build does not hold.
const VoiceLoops& VoiceLoopsOf(InstructionSet set) noexcept;

// The loops of the instruction set in use.
inline const VoiceLoops& ActiveVoiceLoops() noexcept {
  static const VoiceLoops& loops = VoiceLoopsOf(ActiveInstructionSet());
  return loops;
}

}  // namespace tamboro
