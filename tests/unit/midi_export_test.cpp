/*
 * Checks how a beat turns into a Standard MIDI File, from single length codes and one pad's track
 * to the whole file and the menu command around it. Small beats are compared byte by byte. Larger
 * ones are exported, read by mido in a Python process and compared with a summary that
 * ExpectedSummary works out from the grid on its own. A grid tick is 960 MIDI ticks and a quarter
 * is 32 grid ticks, which gives the division of 30720. The command tests use a recording host,
 * whose call list shows the order of stopping the sound, asking, writing and restarting.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <random>
#include <sstream>

#include "commands/MidiCommands.h"
#include "formats/BeatFile.h"
#include "formats/MidiExport.h"
#include "render_fixture.h"
#include "support/FileSizeLimit.h"
#include "support/RecordingCommandHost.h"
#include "support/WavBuilder.h"

namespace tamboro {
namespace {

using testing::Bytes;
using testing::ReadBytes;
using testing::RecordingCommandHost;
using testing::TempDir;

// The note number of pad n is at n - 1; pad 7 gives 36, the 0x24 in the byte tests below.
constexpr int kNotes[kPadCount] = {42, 46, 47, 43, 56, 37, 36, 38, 39};
// The recording host puts "Ask " before the question, so this is a full entry of its call list and
// can be counted or compared as it stands.
constexpr char kOverwrite[] = "Ask Are you sure you want to overwrite this file?";

std::unique_ptr<EngineState> EmptyBeat(int groove = 0, int bars = 1) {
  SilentHost host;
  auto s = testing::MakeEngine(host, groove);
  s->song.barCount = bars;
  return s;
}

// The range has to lie inside `bytes`, as plain iterators do not check it.
Bytes Slice(const Bytes& bytes, std::size_t from, std::size_t count) {
  return Bytes(bytes.begin() + from, bytes.begin() + from + count);
}

// What mido reads from the file (see tests/tools/mido_summary.py).
std::string MidoSummary(const std::string& path) {
  // The single quotes keep a path with blanks together as one argument; the path itself must hold
  // no single quote.
  const std::string command = std::string("/usr/bin/python3 ") + TAMBORO_SOURCE_DIR +
                              "/tests/tools/mido_summary.py '" + path + "'";
  FILE* pipe = ::popen(command.c_str(), "r");
  std::string out;
  char buffer[4096];
  // Everything is read before pclose, so the script cannot get stuck on a full pipe while it is
  // being waited for.
  for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) out.append(buffer, n);
  EXPECT_EQ(::pclose(pipe), 0) << command;
  return out;
}

// The summary mido must give for a beat: every hit of the loop a note of two grid ticks (or
// up to the loop's end), note-offs first where they meet note-ons.
std::string ExpectedSummary(const EngineState& s, int microsecondsPerQuarter) {
  std::ostringstream out;
  out << "type=1 tracks=10 division=30720\n"
      << "0 0 time 4/4\n0 0 tempo " << microsecondsPerQuarter << "\n0 0 copyright 39\n0 0 end\n";
  const int columns = s.song.barCount * s.song.ticksPerBar;
  for (int pad = 1; pad <= kPadCount; ++pad) {
    // Pairs sort by time and then by the second number, so an off comes before an on at the same
    // time. Hits at columns 5 and 7 meet at 6720, where the first note ends before the second
    // starts.
    std::vector<std::pair<int, int>> events;  // time, 0 = off before 1 = on
    for (int c = 0; c < columns; ++c)
      if (s.song.beatGrid[pad - 1][c] != kEmptyCell) {
        events.push_back({960 * c, 1});
        // The end is clipped to the loop: in a loop of 128 columns a hit at column 127 ends at
        // 122880 and not at 123840.
        events.push_back({960 * std::min(c + 2, columns), 0});
      }
    std::stable_sort(events.begin(), events.end());
    int last = 0;
    for (const auto& [time, on] : events) {
      out << pad << ' ' << time << ' ' << (on ? "on " : "off ") << kNotes[pad - 1] << " ch9 v"
          << (on ? 100 : 0) << '\n';
      last = time;
    }
    // The track ends at its last event, or at 0 when the pad has no hit.
    out << pad << ' ' << last << " end\n";
  }
  return out.str();
}

TEST(MidiExport, VariableLengthQuantities) {
  // Seven bits a byte, highest first, with the top bit set on all but the last: 960 is 7 * 128 +
  // 64, hence 0x87 0x40. The values lie on both sides of each change of length; 1965120 is 2047 *
  // 960, the distance from the first to the last column of 16 bars.
  const std::vector<std::pair<uint32_t, Bytes>> cases = {
      {0, {0x00}},
      {127, {0x7F}},
      {128, {0x81, 0x00}},
      {960, {0x87, 0x40}},
      {1920, {0x8F, 0x00}},
      {16383, {0xFF, 0x7F}},
      {16384, {0x81, 0x80, 0x00}},
      {1965120, {0xF7, 0xF8, 0x40}},
      {2097151, {0xFF, 0xFF, 0x7F}},
      {2097152, {0x81, 0x80, 0x80, 0x00}},
      {268435455, {0xFF, 0xFF, 0xFF, 0x7F}},
      {0x10000005, {0x05}},  // bits above the 28th are dropped
  };
  for (const auto& [value, bytes] : cases) EXPECT_EQ(EncodeVarLength(value), bytes) << value;
}

TEST(MidiExport, TheEmptyBeatIsTheHeaderTheConductorAndNineEmptyTracks) {
  TempDir dir;
  auto s = EmptyBeat();
  ExportMidi(*s, dir / "empty.mid");
  const Bytes file = ReadBytes(dir / "empty.mid");
  // 14 bytes of header, 8 + 68 for the conductor track and nine pad tracks of 12 bytes each.
  ASSERT_EQ(file.size(), 198u);
  EXPECT_EQ(Slice(file, 0, 14), (Bytes{'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 1, 0, 0x0A, 0x78, 0x00}));
  EXPECT_EQ(
      Slice(file, 14, 33),
      (Bytes{'M',  'T',  'r', 'k', 0, 0, 0,    0x44, 0, 0xFF, 0x58, 4,    4, 2,    0x18, 8,   0,
             0xFF, 0x59, 2,   0,   0, 0, 0xFF, 0x51, 3, 0x09, 0x27, 0xC0, 0, 0xFF, 0x02, 0x27}));
  EXPECT_EQ(Slice(file, 14 + 8 + 68 - 4, 4), (Bytes{0, 0xFF, 0x2F, 0}));
  const Bytes notice = Slice(file, 14 + 33, 39);
  EXPECT_NE(std::find(notice.begin(), notice.end(), 0xA9), notice.end());  // the copyright sign
  // The pad tracks start at byte 90, after the header and the conductor. Each is 8 bytes of chunk
  // head and a 4-byte end of track.
  for (int track = 0; track < kPadCount; ++track)
    EXPECT_EQ(Slice(file, 90 + 12 * track, 12),
              (Bytes{'M', 'T', 'r', 'k', 0, 0, 0, 4, 0, 0xFF, 0x2F, 0}));
  EXPECT_EQ(MidoSummary(dir / "empty.mid"), ExpectedSummary(*s, 600000));
}

TEST(MidiExport, OneBassDrumHitGivesTheThirteenByteTrack) {
  TempDir dir;
  auto s = EmptyBeat();
  s->song.beatGrid[6][0] = 7;
  // Four bytes for the note-on, five for the note-off after a delta of 1920 (0x8F 0x00), and four
  // for the end of track. The note-off is a note-on with velocity 0, and the status byte is
  // written out again each time.
  EXPECT_EQ(BuildPadTrack(*s, 7),
            (Bytes{0x00, 0x99, 0x24, 0x64, 0x8F, 0x00, 0x99, 0x24, 0x00, 0x00, 0xFF, 0x2F, 0x00}));
  ExportMidi(*s, dir / "kick.mid");
  const Bytes file = ReadBytes(dir / "kick.mid");
  // Nine bytes more than the empty beat, not 13, since the empty track already holds its 4-byte
  // end.
  ASSERT_EQ(file.size(), 198u + 9);
  EXPECT_EQ(Slice(file, 90 + 12 * 6, 8), (Bytes{'M', 'T', 'r', 'k', 0, 0, 0, 13}));
  EXPECT_EQ(MidoSummary(dir / "kick.mid"), ExpectedSummary(*s, 600000));
}

TEST(MidiExport, TempoIsMicrosecondsPerQuarterRoundedHalfToEven) {
  const std::vector<std::pair<int, Bytes>> cases = {
      {100, {0x09, 0x27, 0xC0}},   {70, {0x0D, 0x14, 0x37}},  {20, {0x2D, 0xC6, 0xC0}},
      {60000, {0x00, 0x03, 0xE8}}, {512, {0x01, 0xC9, 0xC4}},  // 117187.5 up to even
      {1536, {0x00, 0x98, 0x96}},                              // 39062.5 down to even
  };
  TempDir dir;
  for (const auto& [tempo, bytes] : cases) {
    auto s = EmptyBeat();
    s->song.tempo = tempo;
    ExportMidi(*s, dir / "tempo.mid");
    // The three tempo bytes are at 40: 14 of file header, 8 of chunk head, 8 of time signature, 6
    // of key signature and 4 that introduce the tempo.
    EXPECT_EQ(Slice(ReadBytes(dir / "tempo.mid"), 40, 3), bytes) << tempo;
  }
}

TEST(MidiExport, NotesFollowTheLoopAndItsEnd) {
  auto s = EmptyBeat(0, 2);
  const int columns = 2 * s->song.ticksPerBar;
  auto& row = s->song.beatGrid[0];
  row[5] = 1;
  row[6] = 1;            // overlaps the previous note
  row[columns - 1] = 1;  // ends with the loop, 960 later
  row[columns] = 1;      // beyond the loop
  row[kGridColumns - 1] = 1;
  // Every delta counts from the event before it: 5 * 960 is 4800, or 0xA5 0x40, and the next three
  // events follow one grid tick apart. The second hit does not cut the first one short, so both
  // note-offs appear, at 7 and at 8.
  const Bytes expected = {
      0xA5, 0x40, 0x99, 42, 0x64,  // on at 5
      0x87, 0x40, 0x99, 42,
      0x64,  // on at 6
      0x87, 0x40, 0x99, 42,
      0x00,  // off at 7
      0x87, 0x40, 0x99, 42,
      0x00,  // off at 8
  };
  const Bytes track = BuildPadTrack(*s, 1);
  ASSERT_GT(track.size(), expected.size());
  EXPECT_EQ(Slice(track, 0, expected.size()), expected);
  // The last note: on at the last column, off one grid tick later, then the end of track.
  const uint32_t gap = 960 * (columns - 1 - 8);
  Bytes tail = EncodeVarLength(gap);
  tail.insert(tail.end(), {0x99, 42, 0x64, 0x87, 0x40, 0x99, 42, 0x00, 0x00, 0xFF, 0x2F, 0x00});
  EXPECT_EQ(Slice(track, expected.size(), track.size() - expected.size()), tail);
}

TEST(MidiExport, SixteenBarsOfSixteenthsAreAllExported) {
  TempDir dir;
  auto s = EmptyBeat(0, 16);
  // Eight grid ticks are a sixteenth, so 2048 columns hold 256 hits.
  for (int c = 0; c < 16 * 128; c += 8) s->song.beatGrid[2][c] = 3;
  const Bytes track = BuildPadTrack(*s, 3);
  int noteOns = 0;
  // Searching for the byte triple counts correctly because the deltas in this track are 0, 1920
  // (8F 00) and 5760 (AD 00), so 0x99 can only be a status byte.
  for (std::size_t i = 0; i + 2 < track.size(); ++i)
    if (track[i] == 0x99 && track[i + 1] == 47 && track[i + 2] == 0x64) ++noteOns;
  EXPECT_EQ(noteOns, 256);
  ExportMidi(*s, dir / "busy.mid");
  EXPECT_EQ(MidoSummary(dir / "busy.mid"), ExpectedSummary(*s, 600000));
}

TEST(MidiExport, ARealReaderAgreesOnAnyBeat) {
  TempDir dir;
  // The fixed seed gives the same beats on every run, so a failure can be repeated.
  std::mt19937 random(11);
  for (const int groove : {0, 3, 9}) {
    auto s = EmptyBeat(groove, 1 + static_cast<int>(random() % 16));
    s->song.tempo = 20 + static_cast<int>(random() % 300);
    s->song.padEnabled[4] = false;  // a muted pad is exported all the same
    for (int pad = 0; pad < kPadCount; ++pad)
      for (int c = 0; c < kGridColumns; ++c)
        if (random() % 5 == 0) s->song.beatGrid[pad][c] = static_cast<uint8_t>(pad + 1);
    ExportMidi(*s, dir / "any.mid");
    const int64_t tempo = s->song.tempo;
    // Adding half the divisor rounds to the nearest, but sends a tie upwards where the export goes
    // to the even number. The assertion below checks that no tie occurs: one would make twice the
    // remainder equal to the tempo.
    const int64_t micro = (60000000 + tempo / 2) / tempo;  // no ties at these tempos
    ASSERT_NE(60000000 % tempo * 2, tempo);
    EXPECT_EQ(MidoSummary(dir / "any.mid"), ExpectedSummary(*s, static_cast<int>(micro)))
        << "groove " << groove;
  }
}

TEST(MidiExport, TheCommandAsksAndReplacesAReadOnlyFileAfterYes) {
  TempDir dir;
  const std::string path = dir / "locked.mid";
  testing::WriteBytes(path, Bytes{9, 9, 9});
  std::filesystem::permissions(path, std::filesystem::perms::owner_write,
                               std::filesystem::perm_options::remove);
  auto s = EmptyBeat();
  s->song.beatGrid[6][0] = 7;
  // Encoded before and after the command to show that exporting leaves the beat itself unchanged.
  const BeatBytes before = EncodeBeat(BeatOfState(*s));
  RecordingCommandHost host(s.get());
  host.saveAnswer = path;
  ExportMID1Click(*s, host);
  ASSERT_EQ(host.dialogs.size(), 1u);
  EXPECT_EQ(host.dialogs[0].title, "Export MID");
  EXPECT_EQ(host.dialogs[0].defaultExtension, "mid");
  EXPECT_EQ(host.dialogs[0].filter, "MIDI files (*.mid)|*.mid|All files (*.*)|*.*");
  EXPECT_EQ(host.dialogs[0].fileName, "Groovy.mid");
  // The sound stops before the dialog opens and returns only after the busy state has ended; the
  // question comes before anything is written.
  EXPECT_EQ(host.calls, (std::vector<std::string>{"StopSound", "Save Export MID", kOverwrite,
                                                  "Busy on", "Busy off", "Restart"}));
  EXPECT_EQ(ReadBytes(path).size(), 207u);
  EXPECT_EQ(EncodeBeat(BeatOfState(*s)), before);
}

// Without the command's question nobody has said Yes: the read-only file stays as it is.
TEST(MidiExport, TheExportAloneRefusesAReadOnlyFile) {
  TempDir dir;
  const std::string path = dir / "locked.mid";
  testing::WriteBytes(path, Bytes{9, 9, 9});
  std::filesystem::permissions(path, std::filesystem::perms::owner_write,
                               std::filesystem::perm_options::remove);
  auto s = EmptyBeat();
  EXPECT_THROW(ExportMidi(*s, path), std::system_error);
  EXPECT_EQ(ReadBytes(path), (Bytes{9, 9, 9}));
  // The refusal must not leave the file writable either.
  EXPECT_EQ((std::filesystem::status(path).permissions() & std::filesystem::perms::owner_write),
            std::filesystem::perms::none);
}

TEST(MidiExport, NoOrCancelWritesNothingAndBringsTheSoundBack) {
  TempDir dir;
  const std::string path = dir / "keep.mid";
  testing::WriteBytes(path, Bytes{1, 2});
  for (const bool cancel : {true, false}) {
    auto s = EmptyBeat();
    RecordingCommandHost host(s.get());
    // With no answer set the dialog counts as cancelled, so the overwrite question is never
    // reached; with a path it is asked once and answered with No.
    if (!cancel) host.saveAnswer = path;
    host.yesNoAnswer = false;
    ExportMID1Click(*s, host);
    EXPECT_EQ(host.Count(kOverwrite), cancel ? 0 : 1);
    EXPECT_EQ(host.calls.back(), "Restart");
  }
  EXPECT_EQ(ReadBytes(path), (Bytes{1, 2}));
  // A single directory entry means that no temporary file was left beside the old one.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1);
}

TEST(MidiExport, AFullDiskLeavesTheOldFileAndRestoresCursorAndSound) {
  TempDir dir;
  const std::string path = dir / "mine.mid";
  testing::WriteBytes(path, Bytes(50, 4));
  auto s = EmptyBeat(0, 16);
  // A hit in every cell of 16 bars gives 18432 notes of two events each, far more than the 10000
  // bytes allowed below.
  for (auto& row : s->song.beatGrid) row.fill(1);
  RecordingCommandHost host(s.get());
  host.saveAnswer = path;
  {
    // The limit lives in its own block, so it is lifted again before the checks read the file.
    testing::FileSizeLimit limit(10000);
    EXPECT_THROW(ExportMID1Click(*s, host), std::system_error);
  }
  EXPECT_EQ(ReadBytes(path), Bytes(50, 4));
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1);
  // The exception still passes through the steps that end the busy state and restart the sound.
  EXPECT_EQ(host.Count("Busy off"), 1);
  EXPECT_EQ(host.calls.back(), "Restart");
}

}  // namespace
}  // namespace tamboro
