#pragma once
// The General MIDI drum notes of the pads, in one table: the note each pad is exported as, the
// pad a note from a MIDI controller plays, and the notes a Hydrogen drumkit's instrument may
// have to fit a pad.

#include <array>
#include <cstdint>

#include "engine/EngineState.h"

namespace tamboro {

struct PadDrumNotes {
  uint8_t note;                  // the pad's own: what it is exported as
  std::array<uint8_t, 2> alike;  // notes of the same drum, the nearest first; 0 for none
};

// Pads 1..9: closed hi-hat, open hi-hat, low-mid tom, high floor tom, cowbell, side stick,
// bass drum, snare, hand clap. Their neighbours are what drum controllers send for the same
// drum: Pedal Hi-Hat, Low Tom and Hi-Mid Tom, Low Floor Tom, Bass Drum 2, Electric Snare.
inline constexpr std::array<PadDrumNotes, kPadCount> padDrumNotes = {{
    {42, {44, 0}},
    {46, {0, 0}},
    {47, {45, 48}},
    {43, {41, 0}},
    {56, {0, 0}},
    {37, {0, 0}},
    {36, {35, 0}},
    {38, {40, 0}},
    {39, {0, 0}},
}};

// The note of pad p (1..9) is padNoteNumbers[p - 1].
inline constexpr std::array<uint8_t, kPadCount> padNoteNumbers = [] {
  std::array<uint8_t, kPadCount> notes{};
  for (int pad = 0; pad < kPadCount; ++pad) notes[pad] = padDrumNotes[pad].note;
  return notes;
}();

// The pad (1..9) note `note` plays, or 0 for a note that plays none: each pad's own note, and
// its neighbours.
int PadOfNote(uint8_t note);

}  // namespace tamboro
