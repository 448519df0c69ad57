// A dance-floor machine in the manner of the 909: a short punchy kick with a hard click, noisy
// bright hats, a snappy snare and a big clap with a room behind it. 16-bit mono at 32 kHz.

#include "Kit.h"
#include "Membranes.h"
#include "Metals.h"
#include "Transients.h"

namespace kitgen {

// Builds the dance kit in memory, from parameters to rendered sounds, and leaves mastering and
// writing to WriteKit. Most voices name a seed, and each seed is 40 plus the pad's place counted
// from 1: 41 for the closed hat, 43 for the low tom, 47 for the kick. The open hat and the floor
// tom are copies and so keep 41 and 43, and the cowbell names none. The pads follow the order of
// kPadNames, which supplies their sample names by index.
TKit MakeDanceKit() {
  // A TBiquad at this rate holds its corner at 14400 Hz or below. The highest frequency asked for
  // in this kit, the snare's 12000 Hz, stays under that, so raising it past the limit would have
  // no further effect in such a filter.
  const TWaveFormat format{32000, 16, 1};
  const double rate = format.rate;
  // These hats have their own six oscillator frequencies instead of kAnalogMetal. Designated
  // initializers must follow the order in which the fields are declared, so a new field cannot be
  // added at just any place.
  const THatParams closed{.oscHz = {412, 583, 741, 1047, 1212, 1633},
                          .bandHz = 9000,
                          .bandQ = 0.7,
                          .highPassHz = 6500,
                          .noiseLevel = 0.6,
                          .decaySeconds = 0.1,
                          .lengthSeconds = 0.16,
                          .seed = 41};
  THatParams open = closed;
  // Everything else, the seed included, comes from the closed hat. The length stays 0.1 seconds
  // above the decay.
  open.decaySeconds = 0.8;
  open.lengthSeconds = 0.9;
  const TTomParams lowTom{.hz = 150,
                          .bendRatio = 1.3,
                          .bendSeconds = 0.03,
                          .decaySeconds = 0.4,
                          .overtoneLevel = 0.15,
                          .noiseLevel = 0.3,
                          .lengthSeconds = 0.45,
                          .seed = 43};
  TTomParams floorTom = lowTom;
  // Only pitch and timing are set anew, so the strong bend of 1.3 applies to both toms.
  floorTom.hz = 105;
  floorTom.decaySeconds = 0.5;
  floorTom.lengthSeconds = 0.55;

  // The format has one channel, so the pans are not used and stand at 0. If the kit became stereo,
  // each pad would sit in the middle until it was given a pan.
  return {.fileName = "4-dance.kit",
          .samplePrefix = "dance",
          .name = "Dance",
          .format = format,
          .pads = {{
              {RenderHat(closed, rate), 0},
              {RenderHat(open, rate), 0},
              {RenderTom(lowTom, rate), 0},
              {RenderTom(floorTom, rate), 0},
              {RenderCowbell({.lowHz = 562,
                              .highHz = 845,
                              .bandHz = 1600,
                              .bandQ = 1.2,
                              .strikeDecaySeconds = 0.05,
                              .ringDecaySeconds = 0.3,
                              .ringLevel = 0.25,
                              .lengthSeconds = 0.35},
                             rate),
               0},
              {RenderSideStick({.modeHz = {500, 1900, 3600},
                                .decaySeconds = 0.035,
                                .noiseLevel = 0.5,
                                .noiseHz = 5000,
                                .lengthSeconds = 0.07,
                                .seed = 46},
                               rate),
               0},
              {RenderKick({.startHz = 320,
                           .endHz = 52,
                           .sweepSeconds = 0.01,
                           .decaySeconds = 0.55,
                           .clickLevel = 0.6,
                           .clickHz = 3500,
                           .drive = 1.5,
                           .lengthSeconds = 0.6,
                           .seed = 47},
                          rate),
               0},
              {RenderSnare({.toneHz = {195, 345},
                            .toneDecaySeconds = 0.1,
                            .toneLevel = 0.9,
                            .bendRatio = 1.5,
                            .noiseLowHz = 2500,
                            .noiseHighHz = 12000,
                            .noiseDecaySeconds = 0.25,
                            .noiseLevel = 0.9,
                            .lengthSeconds = 0.32,
                            .seed = 48},
                           rate),
               0},
              {RenderClap({.bursts = 4,
                           .spacingSeconds = 0.01,
                           .burstDecaySeconds = 0.028,
                           .tailDecaySeconds = 0.45,
                           .bandHz = 1250,
                           .bandQ = 1.0,
                           .lengthSeconds = 0.5,
                           .seed = 49},
                          rate),
               0},
          }}};
}

}  // namespace kitgen
