#pragma once
// The short noisy sounds: hand clap, side stick and the metronome click.

#include <array>
#include <cstdint>

#include "Sound.h"

namespace kitgen {

struct TClapParams {
  int bursts;             // hands that do not meet at quite the same time
  double spacingSeconds;  // mean gap between bursts
  double burstDecaySeconds;
  double tailDecaySeconds;  // the room behind the last burst
  double bandHz, bandQ;
  double lengthSeconds;
  std::uint32_t seed = 5;
};
TSound RenderClap(const TClapParams& p, double rate);

struct TStickParams {
  std::array<double, 3> modeHz;  // resonances of rim and shell
  double decaySeconds;
  double noiseLevel, noiseHz;  // the crack of stick on rim
  double lengthSeconds;
  std::uint32_t seed = 6;
};
TSound RenderSideStick(const TStickParams& p, double rate);

struct TClickParams {
  double hz;  // the pitch of the tick
  double decaySeconds;
  double lengthSeconds;
  std::uint32_t seed = 7;
};
TSound RenderClick(const TClickParams& p, double rate);

}  // namespace kitgen
