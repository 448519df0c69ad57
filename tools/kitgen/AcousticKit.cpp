// An acoustic-sounding kit: noisy cymbal hats, toms with inharmonic skin modes, a tight kick with
// a hard beater, and a snare dominated by its wires.

#include "Kit.h"
#include "Membranes.h"
#include "Metals.h"
#include "Transients.h"

namespace kitgen {
namespace {

// Assembles the acoustic kit as plain data: each sound is rendered here at the kit's rate, paired
// with a pan and returned in a TKit, and no file is written. Scaled multiplies six oscillator
// frequencies by one factor, so the hats keep the ratios of kAnalogMetal at a higher pitch; with
// the factor 1.9, 400 Hz would become 760 Hz. The open hat and the floor tom start as copies of
// the closed hat and the low tom. The order of the pads is fixed, because WriteKit pairs them with
// kPadNames by index.
std::array<double, 6> Scaled(const std::array<double, 6>& hz, double factor) {
  std::array<double, 6> out{};
  for (std::size_t i = 0; i < hz.size(); ++i) out[i] = hz[i] * factor;
  return out;
}

}  // namespace

TKit MakeAcousticKit() {
  // Rate, bits per sample and channels. The sounds are rendered at the rate taken from here and
  // WriteKit masters them with the same format, so a change on this line reaches both.
  const TWaveFormat format{48000, 24, 2};
  const double rate = format.rate;
  const THatParams closed{.oscHz = Scaled(kAnalogMetal, 1.9),
                          .bandHz = 9500,
                          .bandQ = 0.8,
                          .highPassHz = 6000,
                          .noiseLevel = 0.8,
                          .decaySeconds = 0.12,
                          .lengthSeconds = 0.2};
  THatParams open = closed;
  // The open hat keeps the closed hat's oscillators, filters and noise and only lasts longer,
  // about nine times the decay. The length has to grow with it, or the sound would still be 0.2
  // seconds long.
  open.decaySeconds = 1.1;
  open.lengthSeconds = 1.3;
  const TTomParams lowTom{.hz = 115,
                          .bendRatio = 1.08,
                          .bendSeconds = 0.08,
                          .decaySeconds = 0.7,
                          .overtoneLevel = 0.5,
                          .noiseLevel = 0.25,
                          .lengthSeconds = 0.75};
  // A copy, so a change to the low tom's bend, overtone or noise also changes the floor tom; only
  // pitch and timing are its own.
  TTomParams floorTom = lowTom;
  floorTom.hz = 85;
  floorTom.decaySeconds = 0.9;
  floorTom.lengthSeconds = 0.95;

  // With two channels the pans count: the hats sit left at -0.4 and the floor tom farthest right
  // at 0.5.
  return {.fileName = "2-acoustic.kit",
          .samplePrefix = "acoustic",
          .name = "Acoustic",
          .format = format,
          .pads = {{
              {RenderHat(closed, rate), -0.4},
              {RenderHat(open, rate), -0.4},
              {RenderTom(lowTom, rate), 0.15},
              {RenderTom(floorTom, rate), 0.5},
              {RenderCowbell({.lowHz = 587,
                              .highHz = 845,
                              .bandHz = 1500,
                              .bandQ = 0.8,
                              .strikeDecaySeconds = 0.05,
                              .ringDecaySeconds = 0.5,
                              .ringLevel = 0.35,
                              .lengthSeconds = 0.55},
                             rate),
               -0.2},
              {RenderSideStick({.modeHz = {520, 1350, 3100},
                                .decaySeconds = 0.06,
                                .noiseLevel = 0.6,
                                .noiseHz = 2500,
                                .lengthSeconds = 0.15},
                               rate),
               0.05},
              {RenderKick({.startHz = 95,
                           .endHz = 52,
                           .sweepSeconds = 0.02,
                           .decaySeconds = 0.45,
                           .clickLevel = 0.7,
                           .clickHz = 4000,
                           .drive = 0.5,
                           .lengthSeconds = 0.6},
                          rate),
               0},
              {RenderSnare({.toneHz = {190, 320},
                            .toneDecaySeconds = 0.12,
                            .toneLevel = 1.0,
                            .bendRatio = 1.15,
                            .noiseLowHz = 1800,
                            .noiseHighHz = 11000,
                            .noiseDecaySeconds = 0.35,
                            .noiseLevel = 1.0,
                            .lengthSeconds = 0.45},
                           rate),
               0.05},
              {RenderClap({.bursts = 4,
                           .spacingSeconds = 0.009,
                           .burstDecaySeconds = 0.025,
                           .tailDecaySeconds = 0.4,
                           .bandHz = 1400,
                           .bandQ = 0.9,
                           .lengthSeconds = 0.5},
                          rate),
               0},
          }}};
}

}  // namespace kitgen
