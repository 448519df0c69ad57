#pragma once
// Which instrument of a Hydrogen drumkit each of the nine pads gets. A pad has a role (closed
// hi-hat, open hi-hat, low tom, floor tom, cowbell, side stick, kick, snare, clap); an
// instrument fits a role by its name first, and then by its General MIDI note.

#include <array>
#include <string>
#include <vector>

#include "commands/HydrogenKit.h"

namespace tamboro {

constexpr int kKitPads = 9;

// The role of pad `pad` (0..8), as printed: "closed hi-hat", "open hi-hat", ...
const char* PadRole(int pad);

// How well `name` fits the role of `pad`: 2 plainly, 1 loosely, 0 not at all.
int NameFit(int pad, const std::string& name);

// The instrument index of each pad, -1 where nothing fits. Each instrument serves one pad at
// most; a pad takes the instrument whose name fits best (the first of equals), else one whose
// General MIDI note (midiOutNote, or 36 plus its place in the list) is the pad's.
std::array<int, kKitPads> MapPads(const std::vector<HydrogenInstrument>& instruments);

}  // namespace tamboro
