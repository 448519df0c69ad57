// An electro kit in 8-bit mono at a low rate: overdriven kick, zappy toms, a grainy snare. The
// coarse format is part of its sound.

#include "Kit.h"
#include "Membranes.h"
#include "Metals.h"
#include "Transients.h"

namespace kitgen {

// Renders the lo-fi kit's nine sounds at the low rate itself, so nothing has to be resampled
// later, and returns them with the format in which WriteKit stores them. As in the other kits, two
// parameter sets are copied and altered for the open hat and the floor tom. The pads stand in the
// order of kPadNames, because the writer matches sound and name by index alone.
TKit MakeLofiKit() {
  // At this rate nothing above 11025 Hz can be stored, and a TBiquad limits its corner to 9922.5
  // Hz. The snare's upper noise limit of 8000 Hz and the hats' band at 7000 Hz fit below both,
  // which values borrowed from the brighter kits might not.
  const TWaveFormat format{22050, 8, 1};
  const double rate = format.rate;
  const THatParams closed{.oscHz = kAnalogMetal,
                          .bandHz = 7000,
                          .bandQ = 1.5,
                          .highPassHz = 5000,
                          .noiseLevel = 0,
                          .decaySeconds = 0.05,
                          .lengthSeconds = 0.08};
  THatParams open = closed;
  // The decay grows sevenfold, from 0.05 to 0.35 seconds, and the length follows so that the
  // longer ring has room.
  open.decaySeconds = 0.35;
  open.lengthSeconds = 0.45;
  const TTomParams lowTom{.hz = 170,
                          .bendRatio = 1.5,
                          .bendSeconds = 0.06,
                          .decaySeconds = 0.35,
                          .overtoneLevel = 0,
                          .noiseLevel = 0.05,
                          .lengthSeconds = 0.4};
  // The copy keeps the bend ratio of 1.5 and the bend time of 0.06 seconds, so both toms bend
  // alike from their own pitch.
  TTomParams floorTom = lowTom;
  floorTom.hz = 120;
  floorTom.decaySeconds = 0.45;
  floorTom.lengthSeconds = 0.5;

  // The digit 3 loads this kit after the analog and acoustic ones and before the dance kit. The
  // display name can change freely, but the prefix names the sample files: the kick is written as
  // lofi-kick.wav and listed under that name in the kit file.
  return {.fileName = "3-lofi.kit",
          .samplePrefix = "lofi",
          .name = "Lo-Fi",
          .format = format,
          .pads = {{
              {RenderHat(closed, rate), 0},
              {RenderHat(open, rate), 0},
              {RenderTom(lowTom, rate), 0},
              {RenderTom(floorTom, rate), 0},
              {RenderCowbell({.lowHz = 560,
                              .highHz = 835,
                              .bandHz = 2000,
                              .bandQ = 1.5,
                              .strikeDecaySeconds = 0.04,
                              .ringDecaySeconds = 0.25,
                              .ringLevel = 0.2,
                              .lengthSeconds = 0.3},
                             rate),
               0},
              {RenderSideStick({.modeHz = {800, 1700, 3300},
                                .decaySeconds = 0.03,
                                .noiseLevel = 0.5,
                                .noiseHz = 4000,
                                .lengthSeconds = 0.06},
                               rate),
               0},
              {RenderKick({.startHz = 260,
                           .endHz = 55,
                           .sweepSeconds = 0.015,
                           .decaySeconds = 0.5,
                           .clickLevel = 0.4,
                           .clickHz = 2500,
                           .drive = 2.5,
                           .lengthSeconds = 0.55},
                          rate),
               0},
              {RenderSnare({.toneHz = {220, 380},
                            .toneDecaySeconds = 0.08,
                            .toneLevel = 0.5,
                            .bendRatio = 1.4,
                            .noiseLowHz = 900,
                            .noiseHighHz = 8000,
                            .noiseDecaySeconds = 0.18,
                            .noiseLevel = 1.0,
                            .lengthSeconds = 0.25},
                           rate),
               0},
              {RenderClap({.bursts = 3,
                           .spacingSeconds = 0.013,
                           .burstDecaySeconds = 0.02,
                           .tailDecaySeconds = 0.18,
                           .bandHz = 1000,
                           .bandQ = 1.5,
                           .lengthSeconds = 0.25},
                          rate),
               0},
          }}};
}

}  // namespace kitgen
