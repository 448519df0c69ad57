#pragma once
// The rendering side of MIDI input: the notes that arrived since the last period are hit on
// their pads, with the recording rules of a key. Called on the sound's path.

#include "engine/EngineState.h"
#include "platform/MidiInput.h"

namespace tamboro {

// Hits the pad `note` plays, if any, at the note's velocity; `padSwitchedOn` is set when the
// hit switched its pad on. False when the note plays no pad.
bool PlayMidiNote(EngineState& state, const MidiNote& note, bool& padSwitchedOn) noexcept;

// Every waiting note of `input` that plays a pad hits it at the note's velocity;
// `padSwitchedOn` is set when a hit switched its pad on. The number of hits.
int PlayMidiNotes(EngineState& state, MidiInput& input, bool& padSwitchedOn) noexcept;

// Throws away every waiting note, so that none played before the sound started comes late.
void DropMidiNotes(MidiInput& input) noexcept;

}  // namespace tamboro
