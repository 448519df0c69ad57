#pragma once
// Turns a synthesized mono sound into the interleaved samples of its file.

#include <vector>

#include "Sound.h"

namespace kitgen {

// Peak level of every shipped sound: loud, with headroom for the mixer.
inline constexpr double kPeakDb = -3.0;

// Fades the last few milliseconds out (no click at the cut), spreads the sound over `channels`
// with a constant-power pan, and scales it so that its highest peak is kPeakDb.
std::vector<float> Master(const TSound& sound, double rate, double pan, int channels);

}  // namespace kitgen
