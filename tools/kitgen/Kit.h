#pragma once
// A drum kit as kitgen ships it: a kit file naming nine sample files, all in one format.

#include <array>
#include <string>

#include "Sound.h"
#include "WaveFile.h"

namespace kitgen {

struct TPad {
  TSound sound;  // mono, at the kit's rate
  double pan;    // -1 left .. 1 right, from the player's seat; unused by mono kits
};

// Sample files are named samplePrefix + "-" + the pad's name + ".wav".
inline constexpr std::array<const char*, 9> kPadNames{"closed-hat", "open-hat", "low-tom",
                                                      "floor-tom",  "cowbell",  "side-stick",
                                                      "kick",       "snare",    "clap"};

// Pads in the order of the machine's keys: closed hi-hat, open hi-hat, low-mid tom,
// high floor tom, cowbell, side stick, bass drum, snare, hand clap.
struct TKit {
  std::string fileName;  // the kit file; kits load in the byte order of these names
  std::string samplePrefix;
  std::string name;  // shown by the kit control, so it stays short
  TWaveFormat format;
  std::array<TPad, 9> pads;
};

TKit MakeAnalogKit();
TKit MakeAcousticKit();
TKit MakeLofiKit();
TKit MakeDanceKit();

}  // namespace kitgen
