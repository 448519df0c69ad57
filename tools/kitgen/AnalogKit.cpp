// An analog drum machine: the cymbal-circuit hats, sine toms and a long boomy bass drum of the
// 808, with the snappier snare and clicky kick of the 909.

#include "Kit.h"
#include "Membranes.h"
#include "Metals.h"
#include "Transients.h"

namespace kitgen {

// Renders the nine sounds of the analog kit and returns them with the names and the format that
// WriteKit needs. The parameters of the closed hat and the low tom serve as templates for the open
// hat and the floor tom, while the other five sounds are described where they are rendered. In
// each sound the length is a little or well above the longest decay, so a longer decay needs a
// longer length too. The place of a pad in the list decides its sample name, so pads must not be
// reordered for tidiness.
TKit MakeAnalogKit() {
  const TWaveFormat format{44100, 16, 2};
  // Each Render call gets this rate. A sound rendered at another rate would play at the wrong
  // pitch and speed once it is stored under the kit's format.
  const double rate = format.rate;
  const THatParams closed{.oscHz = kAnalogMetal,
                          .bandHz = 10000,
                          .bandQ = 1.2,
                          .highPassHz = 7000,
                          .noiseLevel = 0,
                          .decaySeconds = 0.09,
                          .lengthSeconds = 0.15};
  // The noise level of 0 is copied too, so neither hat has noise mixed in.
  THatParams open = closed;
  open.decaySeconds = 0.6;
  open.lengthSeconds = 0.8;
  const TTomParams lowTom{.hz = 140,
                          .bendRatio = 1.15,
                          .bendSeconds = 0.04,
                          .decaySeconds = 0.45,
                          .overtoneLevel = 0,
                          .noiseLevel = 0.15,
                          .lengthSeconds = 0.5};
  // The floor tom is lower, 100 Hz against 140 Hz, and rings longer; the bend ratio and the bend
  // time stay those of the low tom.
  TTomParams floorTom = lowTom;
  floorTom.hz = 100;
  floorTom.decaySeconds = 0.6;
  floorTom.lengthSeconds = 0.65;

  // Kits load in the byte order of their file names, so the leading digit puts this one first. The
  // prefix becomes part of each sample name, as in analog-closed-hat.wav, and must differ between
  // kits that share a folder, or one kit would overwrite the other's samples.
  return {.fileName = "1-analog.kit",
          .samplePrefix = "analog",
          .name = "Analog",
          .format = format,
          .pads = {{
              {RenderHat(closed, rate), -0.35},
              {RenderHat(open, rate), -0.35},
              {RenderTom(lowTom, rate), 0.2},
              {RenderTom(floorTom, rate), 0.45},
              {RenderCowbell({.lowHz = 540,
                              .highHz = 800,
                              .bandHz = 1800,
                              .bandQ = 1.0,
                              .strikeDecaySeconds = 0.06,
                              .ringDecaySeconds = 0.35,
                              .ringLevel = 0.3,
                              .lengthSeconds = 0.4},
                             rate),
               -0.15},
              {RenderSideStick({.modeHz = {455, 1667, 2900},
                                .decaySeconds = 0.04,
                                .noiseLevel = 0.3,
                                .noiseHz = 3000,
                                .lengthSeconds = 0.08},
                               rate),
               0.05},
              {RenderKick({.startHz = 180,
                           .endHz = 50,
                           .sweepSeconds = 0.03,
                           .decaySeconds = 0.9,
                           .clickLevel = 0.25,
                           .clickHz = 3000,
                           .drive = 1.0,
                           .lengthSeconds = 1.0},
                          rate),
               0},
              {RenderSnare({.toneHz = {185, 330},
                            .toneDecaySeconds = 0.15,
                            .toneLevel = 0.8,
                            .bendRatio = 1.3,
                            .noiseLowHz = 1200,
                            .noiseHighHz = 9000,
                            .noiseDecaySeconds = 0.22,
                            .noiseLevel = 0.7,
                            .lengthSeconds = 0.3},
                           rate),
               0},
              {RenderClap({.bursts = 4,
                           .spacingSeconds = 0.011,
                           .burstDecaySeconds = 0.03,
                           .tailDecaySeconds = 0.25,
                           .bandHz = 1100,
                           .bandQ = 1.2,
                           .lengthSeconds = 0.35},
                          rate),
               0},
          }}};
}

}  // namespace kitgen
