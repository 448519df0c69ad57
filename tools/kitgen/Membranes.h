#pragma once
// The skin drums: bass drum, snare and toms. Each is a swept sine body with its own transient.

#include <array>
#include <cstdint>

#include "Sound.h"

namespace kitgen {

struct TKickParams {
  double startHz, endHz, sweepSeconds;  // the pitch drop of the body
  double decaySeconds;                  // -60 dB time of the body
  double clickLevel, clickHz;           // beater click: a noise burst band-passed at clickHz
  double drive;                         // 0 = clean sine; more rounds it toward a square
  double lengthSeconds;
  std::uint32_t seed = 1;
};
TSound RenderKick(const TKickParams& p, double rate);

struct TSnareParams {
  std::array<double, 2> toneHz;  // shell modes
  double toneDecaySeconds, toneLevel;
  double bendRatio;                // the modes start this much higher and settle within 20 ms
  double noiseLowHz, noiseHighHz;  // the band of the wires
  double noiseDecaySeconds, noiseLevel;
  double lengthSeconds;
  std::uint32_t seed = 2;
};
TSound RenderSnare(const TSnareParams& p, double rate);

struct TTomParams {
  double hz;
  double bendRatio, bendSeconds;  // strike pitch bend
  double decaySeconds;
  double overtoneLevel;  // inharmonic membrane modes; 0 for a pure electronic tom
  double noiseLevel;     // stick attack
  double lengthSeconds;
  std::uint32_t seed = 3;
};
TSound RenderTom(const TTomParams& p, double rate);

}  // namespace kitgen
