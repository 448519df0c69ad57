#pragma once
// The engine thread's side of MIDI input: the notes that arrived since the last block are hit
// on their pads, with the recording rules of a key. Called with the engine lock held.

#include "engine/EngineState.h"
#include "engine/LampMailbox.h"
#include "platform/MidiInput.h"

namespace tamboro {

// Every waiting note of `input` that plays a pad hits it at the note's velocity; a pad switched
// on by a hit is posted to `lamps`, for the window to show once it is heard. The number of hits.
int PlayMidiNotes(EngineState& state, MidiInput& input, LampMailbox& lamps) noexcept;

// Throws away every waiting note, so that none played before the sound started comes late.
void DropMidiNotes(MidiInput& input) noexcept;

}  // namespace tamboro
