/*
 * Drains the MIDI input queue on the engine thread, either playing the notes or discarding them.
 */
#include "commands/MidiPlaying.h"

#include "engine/Recording.h"
#include "formats/PadNotes.h"

namespace tamboro {

int PlayMidiNotes(EngineState& state, MidiInput& input, LampMailbox& lamps) noexcept {
  int hits = 0;
  MidiNote note;
  while (input.TakeNote(note)) {
    const int pad = PadOfNote(note.note);
    if (pad == 0) continue;
    // Velocity 64 gives 0.5, and 127 stays just below 1.
    if (HitPad(state, pad, note.velocity / 128.0).padSwitchedOn) lamps.PadsChanged();
    ++hits;
  }
  return hits;
}

void DropMidiNotes(MidiInput& input) noexcept {
  MidiNote note;
  while (input.TakeNote(note)) {
  }
}

}  // namespace tamboro
