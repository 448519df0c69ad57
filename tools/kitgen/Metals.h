#pragma once
// The metal sounds: hi-hats from a cluster of detuned square waves, and the two-tone cowbell.

#include <array>
#include <cstdint>

#include "Sound.h"

namespace kitgen {

struct THatParams {
  std::array<double, 6> oscHz;  // the square-wave cluster; unrelated ratios make it metallic
  double bandHz, bandQ;         // the band-pass that picks the shimmer out of the cluster
  double highPassHz;
  double noiseLevel;  // air of a real cymbal; 0 for a pure analog hat
  double decaySeconds;
  double lengthSeconds;
  std::uint32_t seed = 4;
};
TSound RenderHat(const THatParams& p, double rate);

struct TCowbellParams {
  double lowHz, highHz;  // two square tones
  double bandHz, bandQ;
  double strikeDecaySeconds;           // the loud first part
  double ringDecaySeconds, ringLevel;  // the quieter tail behind it
  double lengthSeconds;
};
TSound RenderCowbell(const TCowbellParams& p, double rate);

// The six oscillator frequencies of the classic analog cymbal circuit.
inline constexpr std::array<double, 6> kAnalogMetal{205.3, 304.4, 369.6, 522.7, 540.0, 800.0};

}  // namespace kitgen
