/*
 * Checks the saving, loading and applying of beats, mostly on real files in temporary folders.
 * StartState and BusyState build engine states, which tests save with SaveBeat or turn into raw
 * bytes with BeatFileBytes, so that these can be damaged or extended before LoadBeat reads them.
 * States are compared through their encoded records, and a RecordingCommandHost gathers messages
 * and log lines, which tells a refusal that is shown from a silent one. The byte offsets are
 * written out as numbers: 18,432 bytes of grid, 32 bytes of settings, then an optional tail. A
 * changed layout therefore fails here instead of moving along with the tests.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <random>

#include "formats/BeatFile.h"
#include "platform/TamboroError.h"
#include "support/FileSizeLimit.h"
#include "support/PipeWithoutWriter.h"
#include "support/RecordingCommandHost.h"
#include "support/WavBuilder.h"

namespace tamboro {
namespace {

using testing::Bytes;
using testing::ReadBytes;
using testing::RecordingCommandHost;
using testing::TempDir;
using testing::WriteBytes;

// The left side is taken by value, so chains such as head + name + chunk leave the named constants
// unchanged for the next case.
Bytes operator+(Bytes a, const Bytes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// Three named kits stand in the state, because loading resolves a beat's kit against this list:
// numbers 0 to 2 are valid here, and a test that needs other kits replaces the names afterwards.
std::unique_ptr<EngineState> StartState() {
  auto s = std::make_unique<EngineState>();
  ApplyStartValues(*s);
  ClearGrid(*s);
  s->kits->kitCount = 3;
  s->kits->kitNames[0] = "Analog";
  s->kits->kitNames[1] = "Acoustic";
  s->kits->kitNames[2] = "Lo-Fi";
  return s;
}

// A beat with every byte value somewhere in the grid, hits beyond the loop, and settings
// unlike the start values.
std::unique_ptr<EngineState> BusyState() {
  auto s = StartState();
  // The fixed seed gives the same grid on every run, so a failure can be repeated.
  std::mt19937 random(7);
  for (auto& row : s->song.beatGrid)
    for (uint8_t& cell : row) cell = static_cast<uint8_t>(random());
  // Tempo 60000 and groove 9 are the highest values a load accepts, and kit 2 is the last of the
  // three, so this state must still load. The uneven pad pattern below makes swapped or shifted
  // pads visible.
  s->song.tempo = 60000;
  s->song.barCount = 3;
  s->song.quantize = 32;
  s->song.metronomeOn = false;
  s->song.grooveIndex = 9;
  s->song.kitIndex = 2;
  s->song.overdriveOn = true;
  s->song.delayOn = false;
  s->song.padEnabled = {true, false, true, true, false, false, true, false, true};
  return s;
}

// The record comparison covers all encoded fields but not the kit's name, so states with different
// kit lists can still match. Grid and pads are also compared directly, which would show data that
// EncodeBeat itself dropped from both sides.
void ExpectSameBeat(const EngineState& a, const EngineState& b) {
  EXPECT_EQ(EncodeBeat(BeatOfState(a)), EncodeBeat(BeatOfState(b)));
  EXPECT_EQ(a.song.beatGrid, b.song.beatGrid);
  EXPECT_EQ(a.song.padEnabled, b.song.padEnabled);
}

// The 18,464 bytes of a beat file without a tail, as older versions wrote them.
Bytes BeatFileBytes(const EngineState& s) {
  const BeatBytes bytes = EncodeBeat(BeatOfState(s));
  return Bytes(bytes.begin(), bytes.end());
}

Bytes Text(const std::string& text) { return Bytes(text.begin(), text.end()); }

// Lowest byte first, whatever the machine's own order: 9 becomes 09 00 00 00.
Bytes Le32(uint32_t value) {
  return {static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8),
          static_cast<uint8_t>(value >> 16), static_cast<uint8_t>(value >> 24)};
}

// A tail chunk: its tag, its length and its data.
Bytes TailChunk(const std::string& tag, const Bytes& data) {
  // The length counts the data alone, without the 8 bytes of tag and length. The tag is written as
  // given, so it must be four characters long to keep the length in its place.
  Bytes chunk = Text(tag) + Le32(static_cast<uint32_t>(data.size()));
  chunk.insert(chunk.end(), data.begin(), data.end());
  return chunk;
}

// Overwrites four bytes in place, lowest first, and does not grow the vector: offset + 3 must lie
// inside it. A value of -1 becomes FF FF FF FF.
void Put32(Bytes& bytes, int offset, int32_t value) {
  for (int i = 0; i < 4; ++i) bytes[offset + i] = static_cast<uint8_t>(value >> (8 * i));
}

TEST(BeatFile, RoundTripKeepsEveryByteAndTouchesNothingElse) {
  TempDir dir;
  RecordingCommandHost host;
  auto saved = BusyState();
  ASSERT_TRUE(SaveBeat(BeatOfState(*saved), host, dir / "a.tambo"));
  // The record, then the tail: magic and version (6 bytes), the kit's name in a chunk (8 + 5).
  EXPECT_EQ(std::filesystem::file_size(dir / "a.tambo"), 18464u + 6 + 8 + 5);
  // BusyState uses kit 2, so the saved name is the third of StartState's list.
  EXPECT_EQ(ReadBeatFile(dir / "a.tambo")->kitName, "Lo-Fi");

  auto loaded = StartState();
  // These three are set to values the beat does not carry, to show below that loading leaves them
  // alone.
  loaded->song.ticksPerBar = 96;
  loaded->render.transport.bar = 2;
  loaded->song.currentBeatFile = "other.tambo";
  ASSERT_TRUE(LoadBeat(*loaded, host, dir / "a.tambo"));
  ExpectSameBeat(*saved, *loaded);
  EXPECT_EQ(loaded->song.ticksPerBar, 96);  // the caller selects the groove
  EXPECT_EQ(loaded->render.transport.bar, 2);
  EXPECT_EQ(loaded->song.currentBeatFile, "other.tambo");

  // Saving the loaded state must give the same file, tail included, since both states have the
  // same kit list and so write the same name.
  ASSERT_TRUE(SaveBeat(BeatOfState(*loaded), host, dir / "b.tambo"));
  EXPECT_EQ(ReadBytes(dir / "a.tambo"), ReadBytes(dir / "b.tambo"));
  EXPECT_TRUE(host.calls.empty());
}

TEST(BeatFile, StartStateWritesTheKnownSettingsBytes) {
  TempDir dir;
  RecordingCommandHost host;
  ASSERT_TRUE(SaveBeat(BeatOfState(*StartState()), host, dir / "start.tambo"));
  const Bytes bytes = ReadBytes(dir / "start.tambo");
  ASSERT_EQ(bytes.size(), 18464u + 20);
  // An empty grid cell is 255, not 0.
  EXPECT_TRUE(
      std::all_of(bytes.begin(), bytes.begin() + 18432, [](uint8_t b) { return b == 255; }));
  // In order: tempo 100, 1 bar, quantize 8, metronome on, groove 0, kit 0, overdrive off, delay
  // on, and nine pads on. Changed start values need a change here too.
  const Bytes expected = {0x64, 0, 0, 0, 1, 0, 0, 0, 8, 0, 0, 0, 1, 0, 0, 0,
                          0,    0, 0, 0, 0, 0, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1};
  EXPECT_EQ(Bytes(bytes.begin() + 18432, bytes.begin() + 18464), expected);
  // The version is two bytes, lowest first, and 6 is the length of "Analog": 6 + 8 + 6 gives the
  // 20 bytes counted above.
  const Bytes tail = Text("TMBT") + Bytes{1, 0} + Text("KITN") + Bytes{6, 0, 0, 0} + Text("Analog");
  EXPECT_EQ(Bytes(bytes.begin() + 18464, bytes.end()), tail);
}

// Each multi-byte number except quantize has four different bytes, so a wrong byte order or two
// swapped fields would show. The numbers are far outside what a load accepts, which works because
// EncodeBeat writes them without a range check.
TEST(BeatFile, FieldsLieAtTheirUnalignedOffsets) {
  BeatRecord beat;
  // The last cell of the last row: 8 * 2048 + 2047 = 18431, directly before the tempo.
  beat.beatGrid[8][2047] = 9;
  beat.tempo = 0x01020304;
  beat.barCount = 0x05060708;
  beat.quantize = -2;
  beat.metronomeOn = true;
  beat.grooveIndex = 0x0A0B0C0D;
  beat.kitIndex = 0x11121314;
  beat.overdriveOn = true;
  beat.delayOn = false;
  beat.padEnabled[8] = true;
  const BeatBytes bytes = EncodeBeat(beat);
  // The one-byte metronome switch at 18444 puts the groove at 18445 and the kit at 18449, neither
  // a multiple of four. A plain struct copy with padding would not give these offsets. The last
  // entry is overdrive, delay and the nine pads, 11 bytes up to 18463.
  const std::vector<std::pair<int, Bytes>> fields = {
      {18431, {9}},
      {18432, {0x04, 0x03, 0x02, 0x01}},
      {18436, {0x08, 0x07, 0x06, 0x05}},
      {18440, {0xFE, 0xFF, 0xFF, 0xFF}},
      {18444, {1}},
      {18445, {0x0D, 0x0C, 0x0B, 0x0A}},
      {18449, {0x14, 0x13, 0x12, 0x11}},
      {18453, {1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1}},
  };
  for (const auto& [offset, expected] : fields)
    EXPECT_EQ(Bytes(bytes.begin() + offset, bytes.begin() + offset + expected.size()), expected)
        << "at offset " << offset;
}

TEST(BeatFile, BytesAfterTheRecordThatAreNoTailAreIgnoredWithALogLine) {
  TempDir dir;
  RecordingCommandHost host;
  auto saved = BusyState();
  Bytes bytes = BeatFileBytes(*saved);
  // The extra bytes do not start with the tail's magic, so the record has to load as if they were
  // not there.
  bytes.insert(bytes.end(), 5000, 0x42);
  WriteBytes(dir / "long.tambo", bytes);
  auto loaded = StartState();
  ASSERT_TRUE(LoadBeat(*loaded, host, dir / "long.tambo"));
  ExpectSameBeat(*saved, *loaded);
  // The user is shown nothing; the only trace is the log line.
  EXPECT_TRUE(host.calls.empty());
  EXPECT_EQ(host.log, std::vector<std::string>{"Ignored the bytes after the 18,464th of \"" +
                                               std::string(dir / "long.tambo") +
                                               "\" (they are not a Tamboro beat tail); the kit "
                                               "is chosen by its number."});
}

TEST(BeatFile, AFileWithoutATailLoadsItsKitByNumberAndSilently) {
  TempDir dir;
  RecordingCommandHost host;
  auto saved = BusyState();
  saved->song.kitIndex = 1;
  WriteBytes(dir / "old.tambo", BeatFileBytes(*saved));
  auto loaded = StartState();
  // The saved kit 1 was "Acoustic", which is now kit 2. Without a tail there is no name to follow,
  // so number 1 must win even though it now means "One".
  loaded->kits->kitNames = {"Zero", "One", "Acoustic"};
  ASSERT_TRUE(LoadBeat(*loaded, host, dir / "old.tambo"));
  ExpectSameBeat(*saved, *loaded);
  EXPECT_EQ(loaded->song.kitIndex, 1);
  EXPECT_TRUE(host.calls.empty());
  EXPECT_TRUE(host.log.empty());
  EXPECT_EQ(ReadBeatFile(dir / "old.tambo")->kitName, "");
}

// Tails after the record of a beat saved on kit 1, "Acoustic", loaded where the kits are
// "Lo-Fi", "Zero", "Acoustic": a tail read finds "Acoustic" as kit 2, one ignored leaves kit 1.
TEST(BeatFile, TailsAreReadSkippingUnknownTagsAndDamagedOnesAreIgnored) {
  // The kit is the index expected after the load, and logged tells whether the tail counts as
  // damaged. A readable tail that merely gives no usable name falls back to the number without a
  // log line.
  struct Case {
    const char* name;
    Bytes tail;
    int kit;
    bool logged;
  };
  // The magic and version 1, which the cases below extend, or replace where the header itself is
  // wrong.
  const Bytes head = Text("TMBT") + Bytes{1, 0};
  const Bytes name = TailChunk("KITN", Text("Acoustic"));
  // A damaged tail is dropped as a whole: in "a cut chunk header" a good name comes first and
  // still does not count. "a length past the end" claims 9 bytes where 8 follow. The name with a
  // trailing space shows that names must match exactly. In the last case the zero bytes alone make
  // 1 MiB, so the headers push the tail over the limit.
  const Case cases[] = {
      {"the kit's name", head + name, 2, false},
      {"an unknown tag before", head + TailChunk("VELO", Bytes(300, 7)) + name, 2, false},
      {"an unknown tag after", head + name + TailChunk("MIXR", Bytes{}), 2, false},
      {"an empty chunk of zero bytes", head + Bytes{0, 0, 0, 0} + Le32(0) + name, 2, false},
      {"the first of two names", head + name + TailChunk("KITN", Text("Lo-Fi")), 2, false},
      {"no chunk", head, 1, false},
      {"an empty name", head + TailChunk("KITN", Bytes{}), 1, false},
      {"a name no kit has", head + TailChunk("KITN", Text("Acoustic ")), 1, false},
      {"a length past the end", head + Text("KITN") + Le32(9) + Text("Acoustic"), 1, true},
      {"a huge length", head + Text("KITN") + Le32(0xFFFFFFFF) + Text("Acoustic"), 1, true},
      {"a cut chunk header", head + name + Text("VELO") + Bytes{1, 0}, 1, true},
      {"a later version", Text("TMBT") + Bytes{2, 0} + name, 1, true},
      {"version 0", Text("TMBT") + Bytes{0, 0} + name, 1, true},
      {"another magic", Text("TMBt") + Bytes{1, 0} + name, 1, true},
      {"a cut header", Text("TMBT") + Bytes{1}, 1, true},
      {"one byte", Bytes{0}, 1, true},
      {"longer than 1 MiB", head + name + TailChunk("PADS", Bytes(1 << 20, 0)), 1, true},
  };
  TempDir dir;
  auto saved = BusyState();
  saved->song.kitIndex = 1;
  for (const Case& c : cases) {
    WriteBytes(dir / "tail.tambo", BeatFileBytes(*saved) + c.tail);
    // A new host for each case, so that the log count belongs to one load.
    RecordingCommandHost host;
    auto loaded = StartState();
    loaded->kits->kitNames = {"Lo-Fi", "Zero", "Acoustic"};
    // Even a damaged tail must not fail the load, because the record before it is complete.
    ASSERT_TRUE(LoadBeat(*loaded, host, dir / "tail.tambo")) << c.name;
    // The kit number is the one field of the record that a tail may change.
    BeatRecord expected = BeatOfState(*saved);
    expected.kitIndex = c.kit;
    EXPECT_EQ(EncodeBeat(BeatOfState(*loaded)), EncodeBeat(expected)) << c.name;
    EXPECT_EQ(loaded->song.kitIndex, c.kit) << c.name;
    EXPECT_TRUE(host.calls.empty()) << c.name;
    EXPECT_EQ(host.log.size(), c.logged ? 1u : 0u) << c.name;
  }
}

// Calls ApplyBeat directly, without a file. The name decides first, and the stored number serves
// as the tie-breaker between equal names and as the fallback when no kit has the name.
TEST(BeatFile, TheKitIsFoundByItsNameWhereKitsMoved) {
  struct Case {
    int32_t stored;
    std::string name;
    std::array<std::string, 3> kits;
    int loaded;  // of the kits
    int kit;
  };
  const Case cases[] = {
      {0, "Analog", {"TR808EmulationKit", "Analog", "Acoustic"}, 3, 1},
      {1, "Acoustic", {"Analog", "Acoustic", "Lo-Fi"}, 3, 1},
      {2, "Analog", {"Analog", "Acoustic", "Lo-Fi"}, 3, 0},
      {7, "Lo-Fi", {"Analog", "Acoustic", "Lo-Fi"}, 3, 2},
      {-1, "Acoustic", {"Analog", "Acoustic", "Lo-Fi"}, 3, 1},
      // Not installed: the kit of the number, or the first when that is none either.
      {2, "Dance", {"Analog", "Acoustic", "Lo-Fi"}, 3, 2},
      {7, "Dance", {"Analog", "Acoustic", "Lo-Fi"}, 3, 0},
      // Two of one name: the one of the number when it is one of them, else the first.
      {2, "Same", {"Same", "Other", "Same"}, 3, 2},
      {1, "Same", {"Same", "Other", "Same"}, 3, 0},
      // Past the kits loaded, a name does not count.
      {0, "Hidden", {"Analog", "Acoustic", "Hidden"}, 2, 0},
  };
  for (const Case& c : cases) {
    BeatRecord beat = BeatOfState(*StartState());
    beat.kitIndex = c.stored;
    beat.kitName = c.name;
    auto s = StartState();
    // All three names are copied even when fewer kits count as loaded, so "Hidden" really stands
    // in the array beyond kitCount and must still not be found.
    std::copy(c.kits.begin(), c.kits.end(), s->kits->kitNames.begin());
    s->kits->kitCount = c.loaded;
    ApplyBeat(*s, beat);
    EXPECT_EQ(s->song.kitIndex, c.kit) << c.stored << " " << c.name;
  }
}

// A missing file gives false without a message, unlike the damaged files further down, which give
// false and a message.
TEST(BeatFile, MissingFileChangesNothingAndShowsNothing) {
  TempDir dir;
  RecordingCommandHost host;
  auto s = BusyState();
  const BeatBytes before = EncodeBeat(BeatOfState(*s));
  EXPECT_FALSE(LoadBeat(*s, host, dir / "nothing.tambo"));
  EXPECT_FALSE(LoadBeat(*s, host, dir / "no-folder/nothing.tambo"));
  EXPECT_EQ(EncodeBeat(BeatOfState(*s)), before);
  EXPECT_TRUE(host.calls.empty());
}

TEST(BeatFile, APipeIsRefusedAtOnceWithItsName) {
  TempDir dir;
  RecordingCommandHost host;
  const std::string path = dir / "pipe.tambo";
  ASSERT_TRUE(testing::MakePipe(path));
  auto s = BusyState();
  const BeatBytes before = EncodeBeat(BeatOfState(*s));
  // Starts as true, so the check below passes only if LoadBeat really ran and returned false.
  bool loaded = true;
  // Opening a pipe for reading normally waits until somebody opens it for writing, which would
  // hang the load. The file's kind must therefore be noticed without such a wait.
  EXPECT_TRUE(testing::ReturnsWithoutAWriter({path}, [&] { loaded = LoadBeat(*s, host, path); }));
  EXPECT_FALSE(loaded);
  EXPECT_EQ(
      host.Messages(),
      std::vector<std::string>{"Error: \"" + path + "\" is a pipe or a device, not a beat file."});
  EXPECT_EQ(EncodeBeat(BeatOfState(*s)), before);
}

// The load goes into a busy state while the file comes from the start state, so even a partly
// applied record would change the bytes compared afterwards.
TEST(BeatFile, RefusesWhatTheEngineCannotPlayAndChangesNothing) {
  struct Case {
    const char* name;
    int offset;  // -1: the file is cut one byte short; -2: it is empty
    int32_t value;
    const char* message;  // after the file's name
  };
  // Both neighbours of each allowed range are tried, except for the tempo, which also gets a
  // negative value. The texts are compared whole, including the numbers in them.
  const Case cases[] = {
      {"short", -1, 0, " is too short for a beat file (18463 bytes of 18464)."},
      {"empty", -2, 0, " is empty, not a beat file."},
      {"barCount 0", 18436, 0, " is damaged: its loop has 0 bars, and a beat has 1 to 16."},
      {"barCount 17", 18436, 17, " is damaged: its loop has 17 bars, and a beat has 1 to 16."},
      {"groove -1", 18445, -1, " is damaged: it names groove -1, and the grooves are 0 to 9."},
      {"groove 10", 18445, 10, " is damaged: it names groove 10, and the grooves are 0 to 9."},
      {"tempo 19", 18432, 19, " is damaged: its tempo is 19, and a beat plays at 20 to 60000."},
      {"tempo 60001", 18432, 60001,
       " is damaged: its tempo is 60001, and a beat plays at 20 to 60000."},
      {"tempo negative", 18432, -100,
       " is damaged: its tempo is -100, and a beat plays at 20 to 60000."},
  };
  TempDir dir;
  for (const Case& c : cases) {
    // The bytes are valid before the change, so the refusal can only come from the one defect made
    // here.
    Bytes bytes = BeatFileBytes(*StartState());
    if (c.offset == -1)
      bytes.pop_back();
    else if (c.offset == -2)
      bytes.clear();
    else
      Put32(bytes, c.offset, c.value);
    WriteBytes(dir / "bad.tambo", bytes);
    RecordingCommandHost host;
    auto s = BusyState();
    const BeatBytes before = EncodeBeat(BeatOfState(*s));
    EXPECT_FALSE(LoadBeat(*s, host, dir / "bad.tambo")) << c.name;
    EXPECT_EQ(EncodeBeat(BeatOfState(*s)), before) << c.name;
    EXPECT_EQ(host.Messages(),
              std::vector<std::string>{"Error: \"" + (dir / "bad.tambo") + "\"" + c.message})
        << c.name;
  }
}

TEST(BeatFile, AcceptsTheEdgesOfEveryRange) {
  // The lowest and highest bar count, groove and tempo, the direct neighbours of the values
  // refused in the test above.
  const std::vector<std::pair<int, int32_t>> edges = {{18436, 1}, {18436, 16}, {18445, 0},
                                                      {18445, 9}, {18432, 20}, {18432, 60000}};
  TempDir dir;
  for (const auto& [offset, value] : edges) {
    Bytes bytes = BeatFileBytes(*StartState());
    Put32(bytes, offset, value);
    WriteBytes(dir / "edge.tambo", bytes);
    RecordingCommandHost host;
    auto s = StartState();
    EXPECT_TRUE(LoadBeat(*s, host, dir / "edge.tambo")) << offset << "=" << value;
    // The kit is 0 in these bytes, which the state has, so applying the beat must not alter any
    // field that was decoded.
    EXPECT_EQ(EncodeBeat(BeatOfState(*s)), EncodeBeat(*DecodeBeat(bytes)));
    EXPECT_TRUE(host.calls.empty());
  }
}

TEST(BeatFile, UnknownKitBecomesTheFirstAndSwitchBytesReadAsOne) {
  // Pairs of stored and expected kit. Only 0 to 2 exist, so 3, -1 and 1000 become 0. An unknown
  // kit does not refuse the beat, unlike an unknown groove.
  const std::vector<std::pair<int32_t, int32_t>> kits = {{2, 2}, {3, 0}, {-1, 0}, {1000, 0}};
  TempDir dir;
  for (const auto& [stored, expected] : kits) {
    Bytes bytes = BeatFileBytes(*StartState());
    Put32(bytes, 18449, stored);
    // Any byte other than 0 means on, not just 1. Delay and pad 5 are on in the start state, so
    // finding them off proves that the zeros were read from the file.
    bytes[18444] = 7;     // metronome
    bytes[18453] = 0x80;  // overdrive
    bytes[18454] = 0;     // delay
    bytes[18455 + 4] = 2;
    bytes[18455 + 5] = 0;
    WriteBytes(dir / "kit.tambo", bytes);
    RecordingCommandHost host;
    auto s = StartState();  // three kits
    ASSERT_TRUE(LoadBeat(*s, host, dir / "kit.tambo"));
    EXPECT_EQ(s->song.kitIndex, expected) << "stored " << stored;
    EXPECT_TRUE(s->song.metronomeOn);
    EXPECT_TRUE(s->song.overdriveOn);
    EXPECT_FALSE(s->song.delayOn);
    EXPECT_TRUE(s->song.padEnabled[4]);
    EXPECT_FALSE(s->song.padEnabled[5]);
  }
}

TEST(BeatFile, ReadOnlyFileLoadsButIsNotReplaced) {
  TempDir dir;
  RecordingCommandHost host;
  const std::string path = dir / "locked.tambo";
  auto original = BusyState();
  ASSERT_TRUE(SaveBeat(BeatOfState(*original), host, path));
  // Takes away the owner's write permission alone, so the file can still be read.
  std::filesystem::permissions(path, std::filesystem::perms::owner_write,
                               std::filesystem::perm_options::remove);
  const Bytes before = ReadBytes(path);

  auto s = StartState();
  ASSERT_TRUE(LoadBeat(*s, host, path));
  ExpectSameBeat(*original, *s);

  // On POSIX, renaming over a file needs write permission for the folder, not for the file. A save
  // that replaces files by renaming would overwrite this one unless it respected the file's own
  // permission.
  EXPECT_FALSE(SaveBeat(BeatOfState(*StartState()), host, path));
  EXPECT_EQ(host.Messages(), std::vector<std::string>{"Error: could not create file!"});
  EXPECT_EQ(ReadBytes(path), before);
  // One entry means that the refused save left no temporary file beside the beat.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1);
}

// A device that is always full: what a full disk gives the writer.
TEST(BeatFile, AFullDiskIsNamedAsTheReason) {
  RecordingCommandHost host;
  // This device can be opened, but writes to it fail with ENOSPC, so the error arises while
  // writing and not while creating the file.
  EXPECT_FALSE(SaveBeat(BeatOfState(*StartState()), host, "/dev/full"));
  EXPECT_EQ(host.Messages(),
            std::vector<std::string>{"Error: could not save \"/dev/full\": the disk is full."});
}

// Access denied keeps the message it has always had. Root may read every file, so as root
// the reader runs as nobody.
TEST(BeatFile, AFileThatMayNotBeReadShowsTheOpenMessage) {
  TempDir dir;
  const std::string path = dir / "secret.tambo";
  WriteBytes(path, BeatFileBytes(*StartState()));
  std::filesystem::permissions(path, std::filesystem::perms::none);
  // Returns "read" when nothing is thrown, which can never equal the expected message.
  const auto message = [&]() -> std::string {
    try {
      ReadBeatFile(path);
      return "read";
    } catch (const TamboroError& error) {
      return error.what();
    }
  };
  if (geteuid() != 0) {
    EXPECT_EQ(message(), "Error: file could not be opened!");
    return;
  }
  const pid_t child = ::fork();
  if (child == 0) {
    // The group must change first, because after setuid the process may no longer change it. Exit
    // code 100 marks a failed switch, and 1 a wrong message. _exit ends the child at once, so it
    // neither runs the remaining tests nor removes the parent's temporary folder.
    if (::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(100);
    ::_exit(message() == "Error: file could not be opened!" ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  // A child killed by a signal has no exit code, so this is checked before the code is read.
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

TEST(BeatFile, SaveIntoAMissingFolderShowsTheMessage) {
  TempDir dir;
  RecordingCommandHost host;
  // The missing folder is not created for the user; the save fails with the same message as for a
  // read-only file.
  EXPECT_FALSE(SaveBeat(BeatOfState(*StartState()), host, dir / "no-folder/a.tambo"));
  EXPECT_EQ(host.Messages(), std::vector<std::string>{"Error: could not create file!"});
}

TEST(BeatFile, FullDiskKeepsTheEarlierBeatIntact) {
  TempDir dir;
  RecordingCommandHost host;
  const std::string path = dir / "mine.tambo";
  ASSERT_TRUE(SaveBeat(BeatOfState(*BusyState()), host, path));
  const Bytes before = ReadBytes(path);
  {
    // 4096 bytes are fewer than the 18,464 of the record, so the save cannot finish. The block
    // keeps the limit to this one save.
    testing::FileSizeLimit limit(4096);
    EXPECT_FALSE(SaveBeat(BeatOfState(*StartState()), host, path));
  }
  EXPECT_EQ(host.Messages(), std::vector<std::string>{"Error: could not save \"" + path +
                                                      "\": the file would exceed the file "
                                                      "size limit."});
  EXPECT_EQ(ReadBytes(path), before);
  // No half-written temporary is left behind.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1);
}

TEST(BeatFile, SaveKeepsTheFilesPermissions) {
  TempDir dir;
  RecordingCommandHost host;
  const std::string path = dir / "shared.tambo";
  ASSERT_TRUE(SaveBeat(BeatOfState(*StartState()), host, path));
  ::chmod(path.c_str(), 0640);
  // This save meets an existing file and must keep 0640, even if it writes a new file and puts it
  // in the old one's place.
  ASSERT_TRUE(SaveBeat(BeatOfState(*BusyState()), host, path));
  struct stat info {};
  ASSERT_EQ(::stat(path.c_str(), &info), 0);
  // The mask removes the file type bits, which st_mode also holds.
  EXPECT_EQ(info.st_mode & 0777, 0640u);
}

}  // namespace
}  // namespace tamboro
