/*
 * Drains the waiting MIDI notes, either hitting the pads they play or discarding them; both loops
 * run until TakeNote reports none left.
 */
#include "commands/MidiPlaying.h"

#include "engine/Recording.h"
#include "formats/PadNotes.h"

namespace tamboro {

bool PlayMidiNote(EngineState& state, const MidiNote& note, bool& padSwitchedOn) noexcept {
  const int pad = PadOfNote(note.note);
  if (pad == 0) return false;
  // Velocity 64 hits at 0.5; the flag is raised here but not lowered, so one flag can gather
  // several notes.
  if (HitPad(state, pad, note.velocity / 128.0).padSwitchedOn) padSwitchedOn = true;
  return true;
}

int PlayMidiNotes(EngineState& state, MidiInput& input, bool& padSwitchedOn) noexcept {
  int hits = 0;
  MidiNote note;
  while (input.TakeNote(note)) hits += PlayMidiNote(state, note, padSwitchedOn);
  return hits;
}

void DropMidiNotes(MidiInput& input) noexcept {
  MidiNote note;
  while (input.TakeNote(note)) {
  }
}

}  // namespace tamboro
