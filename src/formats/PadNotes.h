#pragma once
// The General MIDI drum notes of the pads, both ways: the note each pad is exported as, and
// the pad a note from a MIDI controller plays.

#include <array>
#include <cstdint>

#include "engine/EngineState.h"

namespace tamboro {

// The note of pad p (1..9) is padNoteNumbers[p - 1].
inline constexpr std::array<uint8_t, kPadCount> padNoteNumbers = {42, 46, 47, 43, 56,
                                                                  37, 36, 38, 39};

// The pad (1..9) note `note` plays, or 0 for a note that plays none. Each pad's own note plays
// it, and so do the neighbours that drum controllers send for the same drum: Bass Drum 2,
// Electric Snare, Pedal Hi-Hat, Low Floor Tom, Low Tom and Hi-Mid Tom.
int PadOfNote(uint8_t note);

}  // namespace tamboro
