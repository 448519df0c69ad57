/*
 * Checks how a Standard MIDI File becomes a beat, from the raw bytes to the menu command. Test
 * files are put together in memory by AppendBig, Chunk and Smf, so a single byte can be made wrong
 * on purpose. ReadMidiNotes turns bytes into timed notes, and BeatOfMidi places them on the grid
 * of a groove; the tests drive the two steps separately and also together through ImportMidiFile.
 * The round trip exports a beat for each groove, imports it again and compares the saved form and
 * the rendered sound. The last test runs the command on an engine that already holds another beat.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <set>

#include "commands/MidiCommands.h"
#include "commands/WavExport.h"
#include "formats/BeatFile.h"
#include "formats/MidiExport.h"
#include "formats/MidiImport.h"
#include "platform/TamboroError.h"
#include "render_fixture.h"
#include "support/RecordingCommandHost.h"
#include "support/WavBuilder.h"

namespace tamboro {
namespace {

using testing::Bytes;
using testing::ReadBytes;
using testing::RecordingCommandHost;
using testing::TempDir;

// Highest byte first, as MIDI files store numbers: a value of 1 with a count of 4 gives 0, 0, 0,
// 1.
void AppendBig(Bytes& out, uint32_t value, int count) {
  for (int i = count - 1; i >= 0; --i) out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

// `kind` needs at least four characters. The length written covers the data alone, without the 8
// bytes of kind and length.
Bytes Chunk(const char* kind, const Bytes& data) {
  Bytes out(kind, kind + 4);
  AppendBig(out, static_cast<uint32_t>(data.size()), 4);
  out.insert(out.end(), data.begin(), data.end());
  return out;
}

// A Standard MIDI File of the tracks' event bytes (each given without its end of track).
Bytes Smf(int type, int division, const std::vector<Bytes>& tracks) {
  Bytes header;
  AppendBig(header, type, 2);
  AppendBig(header, static_cast<uint32_t>(tracks.size()), 2);
  AppendBig(header, division, 2);
  Bytes out = Chunk("MThd", header);
  // A copy of each track, since the end of track is appended to it.
  for (Bytes track : tracks) {
    track.insert(track.end(), {0, 0xFF, 0x2F, 0});
    const Bytes chunk = Chunk("MTrk", track);
    out.insert(out.end(), chunk.begin(), chunk.end());
  }
  return out;
}

// Bytes joined.
Bytes operator+(Bytes a, const Bytes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

MidiNotes Read(const Bytes& bytes) { return ReadMidiNotes(bytes); }

// An engine on `groove` whose nine pads each play a short ramp of their own, with the delay on.
std::unique_ptr<EngineState> Engine(int groove) {
  SilentHost host;
  auto s = testing::MakeEngine(host, groove);
  // Every pad has a sample of its own length, from 490 for pad 1 to 1210 for pad 9, so a hit that
  // lands on the wrong pad changes the rendered sound.
  for (int pad = 1; pad <= kPadCount; ++pad)
    testing::SetSample(*s, pad, testing::Ramp(400 + 90 * pad, 50 * pad), pad % 2 == 0);
  s->song.delayOn = true;
  return s;
}

// Each render starts from a new engine, so nothing left over from one, such as a delay tail, can
// reach the other. Two renders compared in one expression need different file names.
Bytes RenderedBeat(const BeatRecord& beat, const TempDir& dir, const std::string& name) {
  auto s = Engine(beat.grooveIndex);
  ApplyBeat(*s, beat);
  SilentHost quiet;
  SelectGroove(*s, quiet, beat.grooveIndex);
  RecordingCommandHost host(s.get());
  ExportWav(*s, host, dir / name);
  return ReadBytes(dir / name);
}

// A beat of the new beat's settings on `groove` with hits spread over every pad and bar, the
// loop's first and last columns among them.
BeatRecord SpreadBeat(int groove, int bars, int tempo, int ticksPerBar) {
  BeatRecord beat;
  for (auto& row : beat.beatGrid) row.fill(kEmptyCell);
  const int columns = bars * ticksPerBar;
  for (int pad = 1; pad <= kPadCount; ++pad)
    for (int column = 0; column < columns; ++column)
      if ((column * 7 + pad * 13) % 19 == 0) beat.beatGrid[pad - 1][column] = pad;
  beat.beatGrid[6][0] = 7;
  // A hit in the very last column makes the last note fall into the last bar, which lets an import
  // without a given bar count find the same number of bars.
  beat.beatGrid[8][columns - 1] = 9;
  beat.tempo = tempo;
  beat.barCount = bars;
  // The settings from here on have to equal those an import gives to a new beat, as the round trip
  // compares the encoded records byte by byte.
  beat.quantize = 8;
  beat.metronomeOn = true;
  beat.grooveIndex = groove;
  beat.delayOn = true;
  beat.padEnabled.fill(true);
  return beat;
}

TEST(MidiImport, ExportedBeatsOfEveryGrooveComeBackWithTheirGridTempoAndRender) {
  TempDir dir;
  for (int groove = 0; groove < kGrooveCount; ++groove) {
    SCOPED_TRACE("groove " + std::to_string(groove));
    auto s = Engine(groove);
    const int bars = 1 + groove % 4;
    const BeatRecord original = SpreadBeat(groove, bars, 50 + 50 * groove, s->song.ticksPerBar);
    ApplyBeat(*s, original);
    ExportMidi(*s, dir / "beat.mid");

    // The third option is the number of bars and the fourth the quantize step. A step of 0 places
    // notes on the nearest grid tick; any larger step would move the hits that lie between steps.
    const MidiImportResult back =
        ImportMidiFile(dir / "beat.mid", {groove, 0, bars, 0}, s->grooves[groove]);
    EXPECT_EQ(back.unmappedNotes, 0);
    EXPECT_EQ(back.cutNotes, 0);
    EXPECT_EQ(back.beat.tempo, original.tempo);
    EXPECT_EQ(back.beat.barCount, bars);
    EXPECT_TRUE(back.beat.beatGrid == original.beatGrid);
    // Covers the saved settings as well, not just the grid, tempo and bars compared above.
    EXPECT_EQ(EncodeBeat(back.beat), EncodeBeat(original));
    EXPECT_EQ(RenderedBeat(back.beat, dir, "back.wav"), RenderedBeat(original, dir, "orig.wav"));
    // Without --bars the last note (the loop's last column) gives the same bar count.
    EXPECT_EQ(ImportMidiFile(dir / "beat.mid", {groove, 0, 0, 0}, s->grooves[groove]).beat.barCount,
              bars);
  }
}

struct BadFile {
  const char* what;
  Bytes bytes;
  const char* message;
};

TEST(MidiImport, BadFilesAreRefusedWithWhatIsWrong) {
  const Bytes good = Smf(1, 96, {{0, 0x99, 36, 100}});
  // Six bytes end inside the header's length field, while 11 bytes leave the length whole but hold
  // just 3 of its 6 data bytes. That gives two different messages.
  Bytes cutHeader(good.begin(), good.begin() + 6);
  Bytes cutHeaderData(good.begin(), good.begin() + 11);
  Bytes cutTrack(good.begin(), good.end() - 3);
  Bytes longHeader = good;
  // Byte 7 is the low byte of the header's length; 100 reaches beyond this 30-byte file.
  longHeader[7] = 100;
  Bytes missingTrack = good;
  // Byte 11 is the low byte of the track count: two are declared and one follows.
  missingTrack[11] = 2;
  const char* foreign = "Error: not a Standard MIDI File!";
  const char* truncated = "Error: the MIDI file is truncated!";
  const char* pastEnd = "Error: a chunk of the MIDI file runs past its end!";
  const char* malformed = "Error: the MIDI file holds a malformed event!";
  const char* noStatus = "Error: the MIDI file has a running status with no status before it!";
  // A chunk whose length passes the end of the file "runs past its end", while an event that
  // passes the end of its own track is "truncated". A system exclusive cancels the running status,
  // so the 38 after it has no status. A delta may take four bytes at most, and a division with its
  // top bit set means SMPTE time.
  const std::vector<BadFile> cases = {
      {"empty", {}, foreign},
      {"a WAV file",
       {'R', 'I', 'F', 'F', 36, 0, 0, 0, 'W', 'A', 'V', 'E', 'f', 'm', 't', ' '},
       foreign},
      {"a header shorter than six bytes", Chunk("MThd", {0, 1, 0, 1, 0}), foreign},
      {"the header's length cut", cutHeader, truncated},
      {"the header's data cut", cutHeaderData, pastEnd},
      {"a track cut", cutTrack, pastEnd},
      {"a header chunk past the end", longHeader, pastEnd},
      {"fewer tracks than declared", missingTrack, truncated},
      {"an event cut at the track's end",
       Chunk("MThd", {0, 0, 0, 1, 0, 96}) + Chunk("MTrk", {0, 0x99, 36}), truncated},
      {"running status first", Smf(0, 96, {{0, 36, 100}}), noStatus},
      {"running status after a system exclusive",
       Smf(0, 96, {{0, 0x99, 36, 100, 0, 0xF0, 1, 0xF7, 0, 38, 100}}), noStatus},
      {"division 0", Smf(0, 0, {{0, 0x99, 36, 100}}), "Error: the MIDI file's division is 0!"},
      {"SMPTE time", Smf(0, 0xE728, {{0, 0x99, 36, 100}}),
       "Error: MIDI files in SMPTE time are not supported!"},
      {"type 2", Smf(2, 96, {{0, 0x99, 36, 100}}),
       "Error: only MIDI files of type 0 and 1 are supported!"},
      {"a five-byte delta", Smf(0, 96, {{0x81, 0x81, 0x81, 0x81, 0x01, 0x99, 36, 100}}), malformed},
      {"an undefined status", Smf(0, 96, {{0, 0xF4, 0}}), malformed},
      {"a status byte as data", Smf(0, 96, {{0, 0x99, 36, 0x90}}), malformed},
      {"a meta event longer than its track", Smf(0, 96, {{0, 0xFF, 0x01, 50, 'a'}}), truncated},
  };
  for (const BadFile& bad : cases) {
    SCOPED_TRACE(bad.what);
    try {
      Read(bad.bytes);
      // Reports the file as wrongly accepted and lets the loop go on with the other cases.
      ADD_FAILURE() << "accepted";
    } catch (const TamboroError& error) {
      EXPECT_STREQ(error.what(), bad.message);
    }
  }
}

TEST(MidiImport, NotesOfEveryChannelAndTrackAreReadInTimeOrder) {
  // Type 1: a tempo track, then notes on channels 1 and 10 with running status, a note off
  // as a note on of velocity 0, a program change and a text event between them; a foreign
  // chunk between the tracks is passed over.
  const Bytes header = Chunk("MThd", {0, 1, 0, 2, 0, 96, 0xAA, 0xBB});  // 8 header bytes
  // Two tempo events, 0x07A120 (500000) at tick 0 and 1 at tick 10; the earlier one is reported.
  const Bytes tempo = Chunk(
      "MTrk", {0, 0xFF, 0x51, 3, 0x07, 0xA1, 0x20, 10, 0xFF, 0x51, 3, 0, 0, 1, 0, 0xFF, 0x2F, 0});
  // Adding up the deltas, the first note is at 5, its velocity-0 end at 8 and the note 38 at 10.
  // Velocity 1 still counts as a note, so two notes are expected.
  const Bytes notes =
      Chunk("MTrk", {5,    0x90, 60, 90, 3,    60, 0, 0, 0xC9, 3, 0,   0xFF, 0x01, 1,    'x', 2,
                     0x99, 38,   1,  0,  0x80, 60, 0, 4, 0xB0, 7, 100, 0,    0xFF, 0x2F, 0});
  // The foreign chunk is not among the two declared tracks, and its odd length of 3 is followed by
  // no padding byte.
  const MidiNotes midi = Read(header + tempo + Chunk("XFIH", {1, 2, 3}) + notes);
  EXPECT_EQ(midi.ticksPerQuarter, 96);
  EXPECT_EQ(midi.microsecondsPerQuarter, 500000u);
  ASSERT_EQ(midi.notes.size(), 2u);
  EXPECT_EQ(midi.notes[0].tick, 5u);
  EXPECT_EQ(midi.notes[0].note, 60);
  EXPECT_EQ(midi.notes[0].channel, 0);
  EXPECT_EQ(midi.notes[1].tick, 10u);
  EXPECT_EQ(midi.notes[1].note, 38);
  EXPECT_EQ(midi.notes[1].channel, 9);

  // A text between two notes leaves the running status in force.
  const MidiNotes texted = Read(Smf(0, 96, {{0, 0x99, 36, 100, 0, 0xFF, 0x01, 1, 'x', 4, 38, 90}}));
  ASSERT_EQ(texted.notes.size(), 2u);
  EXPECT_EQ(texted.notes[1].tick, 4u);
  EXPECT_EQ(texted.notes[1].note, 38);
}

// The recorded cells of a beat, as (pad, column).
std::set<std::pair<int, int>> Cells(const BeatRecord& beat) {
  // Pads are numbered from 1 and columns from 0, so a hit of pad 7 on the third quarter is (7,
  // 64).
  std::set<std::pair<int, int>> cells;
  for (int pad = 1; pad <= kPadCount; ++pad)
    for (int column = 0; column < kGridColumns; ++column)
      if (beat.beatGrid[pad - 1][column] != kEmptyCell) cells.insert({pad, column});
  return cells;
}

TEST(MidiImport, TheDrumChannelAloneIsReadWhenItHasNotesElseEveryChannel) {
  // One quarter a grid column of 32. A song's bass (channel 1) and chords (channel 2) play
  // notes that are drum notes on channel 10: a snare's 38 and a closed hat's 42.
  const MidiNotes::Note bass = {0, 38, 0};
  // A note holds its tick, note number and channel, with channels counted from 0, so 9 is the drum
  // channel 10.
  const MidiNotes::Note chord = {1, 42, 1};
  const MidiNotes::Note kick = {2, 36, 9};
  const MidiNotes::Note foreignDrum = {3, 100, 9};
  const MidiNotes::Note foreignBass = {3, 100, 0};
  const MidiNotes::Note lastChannel = {3, 39, 15};
  struct Case {
    const char* name;
    std::vector<MidiNotes::Note> notes;
    std::set<std::pair<int, int>> cells;
    int unmapped;
  };
  // Once channel 10 has a note, the other channels are neither placed nor counted as left out.
  // That holds even if no pad plays any of its notes: the fourth case gives an empty beat and not
  // the bass.
  const Case cases[] = {
      {"drums and a song", {bass, chord, kick}, {{7, 64}}, 0},
      {"drums of no pad", {bass, chord, kick, foreignDrum}, {{7, 64}}, 1},
      {"the song's notes of no pad are no drums", {bass, kick, foreignBass}, {{7, 64}}, 0},
      {"the drum channel's notes all of no pad", {bass, foreignDrum}, {}, 1},
      {"no drum channel", {bass, chord, lastChannel}, {{8, 0}, {1, 32}, {9, 96}}, 0},
      {"no drum channel, notes of no pad", {bass, foreignBass}, {{8, 0}}, 1},
  };
  auto s = Engine(0);
  for (const Case& c : cases) {
    MidiNotes midi;
    // With one MIDI tick to the quarter, ticks 0 to 3 fall on columns 0, 32, 64 and 96.
    midi.ticksPerQuarter = 1;
    midi.notes = c.notes;
    const MidiImportResult result = BeatOfMidi(midi, {}, s->grooves[0]);
    EXPECT_EQ(Cells(result.beat), c.cells) << c.name;
    EXPECT_EQ(result.unmappedNotes, c.unmapped) << c.name;
  }
}

// One note and the column it has to land in: `tick` is counted in `division` ticks to the quarter,
// and `quantize` is the step in grid ticks, or 0 for none.
struct Placement {
  int division;
  int quantize;
  int groove;
  uint32_t tick;
  int column;
};

// At division 64 a MIDI tick is half a grid tick, so 1, 3 and 5 are ties at 0.5, 1.5 and 2.5 and
// go to 0, 2 and 2. Steps count from the start of a note's own bar: in groove 9 a bar starts at
// column 112, so tick 336 lands there exactly, while 335 is 3.49 steps into the bar before and
// goes back to 96.
TEST(MidiImport, PositionsRoundToTheNearestTickOrQuantizeStepOfTheirBar) {
  // 32 grid ticks to the quarter; ties go to the even tick or step.
  const Placement cases[] = {
      {30720, 0, 0, 960 * 5, 5},
      {96, 0, 0, 1, 0},
      {96, 0, 0, 2, 1},
      {64, 0, 0, 1, 0},
      {64, 0, 0, 3, 2},
      {64, 0, 0, 5, 2},
      {96, 8, 0, 12, 0},
      {96, 8, 0, 13, 8},
      {96, 8, 0, 36, 16},
      {480, 16, 0, 480 * 4 - 1, 128},
      {96, 32, 9, 3 * 96 + 48, 112},
      {96, 32, 9, 3 * 96 + 47, 96},
      {96, 32, 9, 4 * 96 - 21, 112},
      {96, 0, 7, 96 * 3, 96},
  };
  for (const Placement& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(
        std::vector<int>{c.division, c.quantize, c.groove, static_cast<int>(c.tick)}));
    auto s = Engine(c.groove);
    MidiNotes midi;
    midi.ticksPerQuarter = static_cast<uint16_t>(c.division);
    midi.notes = {{c.tick, 38, 9}};
    const MidiImportResult result =
        BeatOfMidi(midi, {c.groove, 0, 0, c.quantize}, s->grooves[c.groove]);
    for (int column = 0; column < kGridColumns; ++column)
      EXPECT_EQ(result.beat.beatGrid[7][column], column == c.column ? 8 : kEmptyCell) << column;
    // A step of 0 turns off the snapping only; the beat still gets the quantize setting 8.
    EXPECT_EQ(result.beat.quantize, c.quantize > 0 ? c.quantize : 8);
  }
}

TEST(MidiImport, TheFirstTempoRoundedAndLimitedOr120) {
  // The tempo is 60000000 divided by the microseconds, rounded and kept within 50 to 500: 1300000
  // would be 46 and becomes 50, 100000 would be 600 and becomes 500. No tempo event at all gives
  // 120.
  const std::pair<std::optional<uint32_t>, int> cases[] = {
      {std::nullopt, 120}, {500000, 120}, {461538, 130}, {461539, 130},
      {1200000, 50},       {1300000, 50}, {120000, 500}, {100000, 500},
      {600000, 100},       {599999, 100}, {631579, 95},  // 94.99998
  };
  auto s = Engine(0);
  for (const auto& [microseconds, tempo] : cases) {
    MidiNotes midi;
    midi.ticksPerQuarter = 96;
    midi.microsecondsPerQuarter = microseconds;
    EXPECT_EQ(BeatOfMidi(midi, {}, s->grooves[0]).beat.tempo, tempo);
  }
  // The earliest tempo event wins, in whichever track it is.
  const Bytes file = Smf(1, 96,
                         {{10, 0xFF, 0x51, 3, 0x07, 0xA1, 0x20},
                          {5, 0xFF, 0x51, 3, 0x09, 0x27, 0xC0, 0, 0xFF, 0x51, 3, 0, 0, 1}});
  // The second track's tempo at tick 5 comes before the first track's at tick 10. At tick 5 itself
  // the first of the two events counts, so the value is 600000 and the tempo 100.
  EXPECT_EQ(BeatOfMidi(Read(file), {}, s->grooves[0]).beat.tempo, 100);
}

TEST(MidiImport, BarsHoldTheLastNoteUpToSixteenAndLongerGroovesAreCut) {
  auto s = Engine(0);  // 128 ticks, 4 quarters a bar
  // Puts a bass drum hit on each given quarter. The extra note 100 makes every result report one
  // note left out.
  const auto Notes = [](std::vector<uint32_t> quarters) {
    MidiNotes midi;
    midi.ticksPerQuarter = 1;
    for (uint32_t quarter : quarters) midi.notes.push_back({quarter, 36, 9});
    midi.notes.push_back({0, 100, 9});  // no pad's note
    return midi;
  };
  // Quarter 8 opens the third bar of four quarters, so three bars are needed to hold it.
  MidiImportResult result = BeatOfMidi(Notes({0, 8}), {}, s->grooves[0]);
  EXPECT_EQ(result.beat.barCount, 3);
  EXPECT_EQ(result.unmappedNotes, 1);
  EXPECT_EQ(result.cutNotes, 0);
  EXPECT_EQ(
      ImportWarnings(result),
      std::vector<std::string>{"Warning: 1 notes of the MIDI file play no pad and were left out."});

  // Sixteen bars hold the quarters 0 to 63. The three later notes are cut, and quarter 63 is still
  // placed, at column 2016.
  result = BeatOfMidi(Notes({0, 7, 63, 64, 65, 900}), {}, s->grooves[0]);
  EXPECT_EQ(result.beat.barCount, 16);
  EXPECT_EQ(result.cutNotes, 3);
  EXPECT_EQ(result.beat.beatGrid[6][63 * 32], 7);

  // Two bars asked for hold the quarters 0 to 7, so the note on 8 is cut although a third bar
  // would have held it.
  result = BeatOfMidi(Notes({0, 7, 8}), {0, 0, 2, 0}, s->grooves[0]);
  EXPECT_EQ(result.beat.barCount, 2);
  EXPECT_EQ(result.cutNotes, 1);
  // The warning about notes of no pad comes first, so the one about cut notes is at index 1.
  EXPECT_EQ(ImportWarnings(result)[1],
            "Warning: the groove is longer than 2 bars; 1 notes after them were cut.");
  // Only the loop's columns are filled; the grid beyond stays empty.
  for (int column = 0; column < kGridColumns; ++column)
    EXPECT_EQ(result.beat.beatGrid[6][column], column == 0 || column == 224 ? 7 : kEmptyCell);

  // A file without notes still gives one bar, never a loop of no length.
  EXPECT_EQ(BeatOfMidi(MidiNotes{96, {}, {}}, {}, s->grooves[0]).beat.barCount, 1);
}

TEST(MidiImport, TheMenuCommandReplacesTheBeatOnTheCurrentGrooveAndKit) {
  TempDir dir;
  SilentHost quiet;
  auto s = Engine(0);
  s->kits->kitNames[0] = "one";
  s->kits->kitNames[1] = "two";
  s->kits->kitCount = 2;
  s->song.kitIndex = 1;
  SelectGroove(*s, quiet, 7);  // 6/8: 96 ticks a bar
  // The old file name and the old hit must both be gone after the import, so that a later save
  // cannot go to the previous beat's file.
  s->song.currentBeatFile = "old.tambo";
  s->song.beatGrid[0][3] = 1;
  // The delta 0x81 0x40 is 192 MIDI ticks, two quarters, so note 40 lands in column 64 on pad 8.
  // The last note, 81, uses the running status and plays no pad, which causes the single warning.
  testing::WriteBytes(dir / "in.mid",
                      Smf(0, 96, {{0,    0xFF, 0x51, 3,    0x09, 0x27, 0xC0, 0,   0x99, 36, 100, 0,
                                   0x89, 36,   0,    0x81, 0x40, 0x99, 40,   100, 0,    81, 100}}));
  RecordingCommandHost host(s.get());
  host.openAnswer = dir / "in.mid";
  ImportMID1Click(*s, host);
  EXPECT_EQ(s->song.beatGrid[6][0], 7);
  EXPECT_EQ(s->song.beatGrid[7][64], 8);
  EXPECT_EQ(s->song.beatGrid[0][3], kEmptyCell);
  EXPECT_EQ(s->song.tempo, 100);
  EXPECT_EQ(s->song.barCount, 1);
  EXPECT_EQ(s->song.grooveIndex, 7);
  EXPECT_EQ(s->song.ticksPerBar, 96);
  EXPECT_EQ(s->song.kitIndex, 1);
  EXPECT_TRUE(s->song.currentBeatFile.empty());
  EXPECT_EQ(host.calls.front(), "StopSound");
  EXPECT_EQ(host.calls.back(), "Restart");
  EXPECT_EQ(host.Count("Open Import MID"), 1);
  EXPECT_EQ(host.Count("Warning Warning: 1 notes of the MIDI file play no pad and were left out."),
            1);

  // A refused file changes nothing, and the sound comes back.
  testing::WriteBytes(dir / "bad.mid", Smf(0, 0, {}));
  host.openAnswer = dir / "bad.mid";
  // Cleared so that the "Restart" checked below can only come from the second, refused import.
  host.calls.clear();
  EXPECT_THROW(ImportMID1Click(*s, host), TamboroError);
  // The hit of the first import is still there, so the file was refused before the beat was
  // touched.
  EXPECT_EQ(s->song.beatGrid[6][0], 7);
  EXPECT_EQ(host.calls.back(), "Restart");
}

}  // namespace
}  // namespace tamboro
