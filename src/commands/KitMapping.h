#pragma once
// Which instrument of a Hydrogen drumkit each of the nine pads gets. A pad has a role (closed
// hi-hat, open hi-hat, low tom, floor tom, cowbell, side stick, kick, snare, clap); an
// instrument fits a role by the words of its name first, and then by its General MIDI note.

#include <array>
#include <string>
#include <vector>

#include "commands/HydrogenKit.h"

namespace tamboro {

constexpr int kKitPads = 9;

// The role of pad `pad` (0..8), as printed: "closed hi-hat", "open hi-hat", ...
const char* PadRole(int pad);

// How well `name` fits the role of `pad`: 2 plainly, 1 loosely, 0 not at all. Names are read
// as words, in any case: "Hi-Hat Closed", "HiHatClosed", "hh cl" and "CHH" are alike.
int NameFit(int pad, const std::string& name);

// The instrument index of each pad, -1 where nothing fits; instruments that are not `usable`
// (their sample is missing, say) serve no pad. Each instrument serves one pad at most. Plain
// fits by name come first, then loose ones, each preferring the instrument whose midiOutNote is
// the pad's General MIDI note (or one of the same drum), then the first in the list; then a pad
// that no name fits takes one by its note alone (its midiOutNote, or 36 plus its place in the
// list). No pad takes an instrument
// whose name plainly fits another pad's role while that pad has an instrument, and none by
// note takes one whose name fits another role at all, or names a cymbal.
std::array<int, kKitPads> MapPads(const std::vector<HydrogenInstrument>& instruments,
                                  const std::vector<bool>& usable);

}  // namespace tamboro
