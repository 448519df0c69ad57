/*
 * Turns the notes of a MIDI file into a beat on the grid. ImportMidiFile reads the bytes and has
 * them parsed, then BeatOfMidi finds a pad, bar and column for each note. Notes without a pad or
 * beyond the last bar are counted in the result, from which ImportWarnings makes its lines. The
 * engine's state is not touched.
 */
#include "formats/MidiImport.h"

#include <algorithm>

#include "engine/EngineState.h"
#include "engine/Grooves.h"
#include "engine/Rounding.h"
#include "formats/PadNotes.h"
#include "platform/RegularFile.h"
#include "platform/TamboroError.h"

namespace tamboro {

namespace {

constexpr int kGridTicksPerQuarter = 32;
constexpr int kDefaultTempo = 120;
constexpr int kMinTempo = 50;
constexpr int kMaxTempo = 500;
constexpr int kNewBeatQuantize = 8;
constexpr uint8_t kDrumChannel = 9;

int TempoOf(const MidiNotes& midi) {
  if (!midi.microsecondsPerQuarter) return kDefaultTempo;
  // 500,000 microseconds give tempo 120; 2,000,000 would give 30 and is raised to 50.
  const int64_t tempo = NearestQuotient(60000000, *midi.microsecondsPerQuarter);
  return static_cast<int>(std::clamp<int64_t>(tempo, kMinTempo, kMaxTempo));
}

}  // namespace

// The columns follow `groove` while the beat stores `options.grooveIndex`, so both must mean the
// same groove.
MidiImportResult BeatOfMidi(const MidiNotes& midi, const MidiImportOptions& options,
                            const TGroove& groove) {
  MidiImportResult result;
  BeatRecord& beat = result.beat;
  for (auto& row : beat.beatGrid) row.fill(kEmptyCell);
  beat.tempo = TempoOf(midi);
  beat.quantize = options.quantize > 0 ? options.quantize : kNewBeatQuantize;
  beat.metronomeOn = true;
  beat.grooveIndex = options.grooveIndex;
  beat.kitIndex = options.kitIndex;
  beat.overdriveOn = false;
  beat.delayOn = true;
  beat.padEnabled.fill(true);

  // A note's place in units of 1/ticksPerQuarter grid tick is exact; it is rounded once, to the
  // nearest tick or quantize step of its bar, as recording quantizes within the bar.
  const int ticksPerBar = std::max(1, groove.ticksPerBar);
  // Without a quantize option notes go to the nearest single grid tick, although the beat itself
  // then stores 8.
  const int step = std::max(1, options.quantize);
  const uint64_t division = midi.ticksPerQuarter;
  const uint64_t barUnits = static_cast<uint64_t>(ticksPerBar) * division;
  // Keeps every column inside a grid row: bars of 128 ticks allow 16, bars of 192 only 10 of the
  // 2,048 columns.
  const int maxBars = std::min(kMaxBars, kGridColumns / ticksPerBar);
  const int bars = options.barCount > 0 ? std::min(options.barCount, maxBars) : maxBars;
  const int columns = bars * ticksPerBar;
  int lastColumn = -1;
  // One note on the drum channel is enough to shut out all other channels; without any, notes of
  // every channel count.
  const bool drumChannelUsed =
      std::any_of(midi.notes.begin(), midi.notes.end(),
                  [](const MidiNotes::Note& note) { return note.channel == kDrumChannel; });
  for (const MidiNotes::Note& note : midi.notes) {
    if (drumChannelUsed && note.channel != kDrumChannel) continue;
    const int pad = PadOfNote(note.note);
    if (pad == 0) {
      ++result.unmappedNotes;
      continue;
    }
    // Past 2^58 ticks the product below would overflow; such a note is past every bar.
    const uint64_t units =
        note.tick < (uint64_t{1} << 58) ? note.tick * kGridTicksPerQuarter : UINT64_MAX;
    const uint64_t bar = units / barUnits;
    if (bar >= static_cast<uint64_t>(bars)) {
      ++result.cutNotes;
      continue;
    }
    const int64_t inBar = static_cast<int64_t>(units - bar * barUnits);
    // At 480 ticks per quarter and step 8, a note at tick 250 is 8,000 units; divided by 3,840
    // that rounds to 2 steps, column 16 of its bar.
    const int64_t tick = NearestQuotient(inBar, static_cast<int64_t>(division) * step) * step;
    const int column = static_cast<int>(bar) * ticksPerBar + static_cast<int>(tick);
    // Rounding can carry a late note to the next bar's first column. After the last bar that
    // column is outside the loop, so the note counts as cut.
    if (column >= columns) {
      ++result.cutNotes;
      continue;
    }
    // Notes that round to the same cell merge into one hit.
    beat.beatGrid[pad - 1][column] = static_cast<uint8_t>(pad);
    lastColumn = std::max(lastColumn, column);
  }
  // With 128-tick bars, a last note in column 130 gives 2 bars. When no note was placed, -1 still
  // leads to 1 bar.
  beat.barCount = options.barCount > 0 ? bars : std::max(1, lastColumn / ticksPerBar + 1);
  return result;
}

// Gives an empty list when no note was lost.
std::vector<std::string> ImportWarnings(const MidiImportResult& result) {
  std::vector<std::string> warnings;
  if (result.unmappedNotes > 0)
    warnings.push_back("Warning: " + std::to_string(result.unmappedNotes) +
                       " notes of the MIDI file play no pad and were left out.");
  if (result.cutNotes > 0)
    warnings.push_back("Warning: the groove is longer than " +
                       std::to_string(result.beat.barCount) + " bars; " +
                       std::to_string(result.cutNotes) + " notes after them were cut.");
  return warnings;
}

MidiImportResult ImportMidiFile(const std::string& path, const MidiImportOptions& options,
                                const TGroove& groove) {
  const std::optional<std::string> bytes = ReadRegularFile(path);
  if (!bytes) throw TamboroError(kOpenFailedMessage);
  const auto* data = reinterpret_cast<const uint8_t*>(bytes->data());
  return BeatOfMidi(ReadMidiNotes({data, bytes->size()}), options, groove);
}

}  // namespace tamboro
