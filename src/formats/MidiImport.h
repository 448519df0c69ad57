#pragma once
// "Import MID": the notes of a Standard MIDI File put into a beat, the inverse of "Export MID":
// 32 grid ticks to the quarter note, notes to pads through the pads' note map. The drums are
// the notes of General MIDI's drum channel (10) when the file has any there, so a song's bass
// and chords stay out of the beat; else the notes of every channel.

#include <string>
#include <vector>

#include "engine/EngineState.h"
#include "formats/BeatFile.h"
#include "formats/MidiReader.h"

namespace tamboro {

struct MidiImportOptions {
  int grooveIndex = 0;  // 0..9
  int kitIndex = 0;
  int barCount = 0;  // 1..16, or 0 for the fewest bars that hold the last note
  int quantize = 0;  // grid ticks positions are rounded to; 0 rounds to the nearest tick
};

struct MidiImportResult {
  BeatRecord beat;
  int unmappedNotes = 0;  // drum notes of no pad, left out
  int cutNotes = 0;       // notes past the last bar, left out
};

// The beat of the drum notes on the groove's bars: the settings of a new beat, with the file's
// tempo (rounded, 50..500; 120 without one) and the options' groove, kit and quantize.
MidiImportResult BeatOfMidi(const MidiNotes& midi, const MidiImportOptions& options,
                            const TGroove& groove);

// The warnings of an import for the user: unmapped and cut notes; empty when there are none.
std::vector<std::string> ImportWarnings(const MidiImportResult& result);

// The file at `path` read as a beat. Throws TamboroError (kOpenFailedMessage when the file
// cannot be read).
MidiImportResult ImportMidiFile(const std::string& path, const MidiImportOptions& options,
                                const TGroove& groove);

}  // namespace tamboro
