/*
 * Checks the export of one WAV file for each pad that plays in the loop. ReferenceBeat builds a
 * two-bar beat with differing samples, and the stems are held against files ExportWav writes from
 * the same engine: without overdrive their sum must match the mix, and with it a stem must equal
 * the export of that pad's hits alone. Further tests cover the menu command's folder and overwrite
 * questions, a set that fails part way, and live rates other than 44100 Hz. The pad switches must
 * be as before after each export that checks them.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <set>

#include "commands/WavExport.h"
#include "commands/WavStems.h"
#include "engine/SampleRate.h"
#include "render_fixture.h"
#include "support/RecordingCommandHost.h"
#include "support/WavBuilder.h"

namespace tamboro {
namespace {

using testing::Bytes;
using testing::ReadBytes;
using testing::RecordingCommandHost;
using testing::TempDir;

constexpr char kOverwriteStems[] =
    "Ask Are you sure you want to overwrite the stems in this folder?";

// Two bars with hits of pads 1, 3, 7 and 8 that overlap one another and the delay's echoes,
// loud enough to round differently apart and together, a loud metronome, and a voice still
// sounding from before the export.
std::unique_ptr<EngineState> ReferenceBeat(bool overdrive) {
  SilentHost host;
  auto s = testing::MakeEngine(host, 0);
  testing::SetSample(*s, kMetronomeSample, std::vector<int16_t>(300, 20000));
  // Each pad gets its own length, slope and file rate, and the odd ones are stereo. Pad 1 is at
  // 27050 Hz and pad 7 at 57050 Hz, so samples are read both slower and faster than their stored
  // frames at 44100 Hz.
  for (int pad = 1; pad <= kPadCount; ++pad)
    testing::SetSample(*s, pad, testing::Ramp(3000 + 500 * pad, -1500 * pad), pad % 2 == 1,
                       22050 + 5000 * pad);
  s->song.barCount = 2;
  for (int column = 0; column < 256; column += 16) s->song.beatGrid[0][column] = 1;
  // The step of 40 shifts pad 3 against the others: it starts alone at column 8, but at 128
  // together with pads 1 and 7.
  for (int column = 8; column < 256; column += 40) s->song.beatGrid[2][column] = 3;
  for (int column = 0; column < 256; column += 32) s->song.beatGrid[6][column] = 7;
  for (int column = 32; column < 256; column += 64) s->song.beatGrid[7][column] = 8;
  s->song.beatGrid[4][300] = 5;  // beyond the loop: no stem
  s->song.metronomeOn = true;
  s->song.delayOn = true;
  s->song.overdriveOn = overdrive;
  TriggerVoice(*s, 9, 1.0);
  return s;
}

std::vector<int16_t> Samples(const Bytes& file) {
  std::vector<int16_t> samples((file.size() - kWaveHeaderBytes) / 2);
  std::memcpy(samples.data(), file.data() + kWaveHeaderBytes, samples.size() * 2);
  return samples;
}

// Every entry of the folder by name, subfolders included, so a leftover file shows up as an extra
// name.
std::set<std::string> FilesIn(const std::filesystem::path& folder) {
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder))
    names.insert(entry.path().filename().string());
  return names;
}

TEST(WavStems, NamesFollowThePadsRoles) {
  const char* expected[] = {"pad1-hihat-closed.wav", "pad2-hihat-open.wav", "pad3-tom-low.wav",
                            "pad4-tom-floor.wav",    "pad5-cowbell.wav",    "pad6-sidestick.wav",
                            "pad7-kick.wav",         "pad8-snare.wav",      "pad9-clap.wav"};
  for (int pad = 1; pad <= kPadCount; ++pad) EXPECT_EQ(StemFileName(pad), expected[pad - 1]);
}

TEST(WavStems, WithoutOverdriveTheStemsAddUpToTheMix) {
  TempDir dir;
  auto s = ReferenceBeat(false);
  RecordingCommandHost host(s.get());
  // Ends the voice of pad 9 that the beat starts with; it is triggered again before the stems,
  // where it must leave no trace.
  ClearVoices(*s);
  s->song.metronomeOn = false;
  ExportWav(*s, host, dir / "mix.wav");
  std::filesystem::create_directory(dir / "stems");
  // Index 7 is pad 8, the snare.
  s->song.padEnabled[7] = false;  // a muted pad's stem is what it plays in the mix: nothing
  ClearVoices(*s);
  ExportWav(*s, host, dir / "muted-mix.wav");
  TriggerVoice(*s, 9, 1.0);
  ExportStems(*s, host, dir / "stems");

  // A stem depends on hits inside the loop, not on the switch: muted pad 8 has one, while pad 5,
  // hit only beyond the loop, and pad 9, merely sounding, have none.
  EXPECT_EQ(FilesIn(dir.path() / "stems"),
            (std::set<std::string>{"pad1-hihat-closed.wav", "pad3-tom-low.wav", "pad7-kick.wav",
                                   "pad8-snare.wav"}));
  // Only the pad muted above may be off, so whatever the export switched to isolate a pad has been
  // undone.
  EXPECT_EQ(s->song.padEnabled,
            (std::array<bool, kPadCount>{true, true, true, true, true, true, true, false, true}));
  const Bytes mix = ReadBytes(dir / "muted-mix.wav");
  const std::vector<int16_t> mixed = Samples(mix);
  // Summed as int, because three 16-bit values can reach 98301.
  std::vector<int> sum(mixed.size());
  for (const char* name : {"pad1-hihat-closed.wav", "pad3-tom-low.wav", "pad7-kick.wav"}) {
    const Bytes stem = ReadBytes(dir / ("stems/" + std::string(name)));
    ASSERT_EQ(stem.size(), mix.size()) << name;
    EXPECT_TRUE(std::equal(stem.begin(), stem.begin() + kWaveHeaderBytes, mix.begin())) << name;
    const std::vector<int16_t> values = Samples(stem);
    // Silent stems would have the right size and header too, so each one must hold some sound.
    EXPECT_TRUE(std::any_of(values.begin(), values.end(), [](int16_t v) { return v != 0; }))
        << name;
    for (std::size_t i = 0; i < values.size(); ++i) sum[i] += values[i];
  }
  const std::vector<int16_t> snare = Samples(ReadBytes(dir / "stems/pad8-snare.wav"));
  EXPECT_TRUE(std::all_of(snare.begin(), snare.end(), [](int16_t v) { return v == 0; }));

  int unclipped = 0;
  int off = 0;
  for (std::size_t i = 0; i < mixed.size(); ++i) {
    // At the limits the mix is cut off but the sum is not: stems adding up to 40000 stand against
    // 32767 in the mix. Such values say nothing about the stems and are left out.
    if (mixed[i] == 32767 || mixed[i] == -32768) continue;
    ++unclipped;
    // Each of the three stems is rounded by itself and the mix once as a whole, so the sum may
    // stray by a few units.
    ASSERT_LE(std::abs(sum[i] - mixed[i]), 3) << "value " << i;
    off += sum[i] != mixed[i];
  }
  // The mix is loud and busy, but most of it is unclipped, and rounding apart shows.
  EXPECT_GT(unclipped, static_cast<int>(mixed.size()) * 3 / 4);
  EXPECT_GT(off, 0);
  // The unmuted mix differs from the muted one by the snare.
  EXPECT_NE(Samples(ReadBytes(dir / "mix.wav")), mixed);
}

TEST(WavStems, TheMenuCommandAsksForAFolderAndOnceBeforeReplacingStems) {
  TempDir dir;
  auto s = ReferenceBeat(true);
  RecordingCommandHost host(s.get());

  ExportWAVstems1Click(*s, host);  // cancelled
  EXPECT_EQ(host.calls,
            (std::vector<std::string>{"StopSound", "Folder Export WAV stems", "Restart"}));
  EXPECT_TRUE(s->song.metronomeOn);

  // The log is emptied before each run, so the counts below belong to that one command.
  host.calls.clear();
  host.folderAnswer = dir.path().string();
  // One stem in the folder is enough for the question, and its three bytes show whether it was
  // replaced.
  testing::WriteBytes(dir / "pad7-kick.wav", {1, 2, 3});
  host.yesNoAnswer = false;
  ExportWAVstems1Click(*s, host);
  EXPECT_EQ(host.Count(kOverwriteStems), 1);
  EXPECT_EQ(FilesIn(dir.path()), std::set<std::string>{"pad7-kick.wav"});
  EXPECT_EQ(ReadBytes(dir / "pad7-kick.wav"), (Bytes{1, 2, 3}));

  host.calls.clear();
  host.yesNoAnswer = true;
  ExportWAVstems1Click(*s, host);
  EXPECT_EQ(host.Count(kOverwriteStems), 1);
  // The busy state spans the whole set and is not switched for each stem.
  EXPECT_EQ(host.Count("Busy on"), 1);
  EXPECT_EQ(host.calls.back(), "Restart");
  EXPECT_EQ(FilesIn(dir.path()).size(), 4u);
  EXPECT_TRUE(s->song.metronomeOn);
  const Bytes kick = ReadBytes(dir / "pad7-kick.wav");
  // A stem lasts the whole loop of both bars, however few hits its pad has.
  EXPECT_EQ(kick.size(), kWaveHeaderBytes + 4u * s->render.barLength * s->song.barCount);

  // With overdrive each stem is that pad alone through the overdrive: what the mix of a beat
  // with only its hits gives, without the metronome.
  for (int row = 0; row < kPadCount; ++row)
    if (row != 6) s->song.beatGrid[row].fill(kEmptyCell);
  ClearVoices(*s);
  s->song.metronomeOn = false;
  ExportWav(*s, host, dir / "kick-only.wav");
  EXPECT_EQ(ReadBytes(dir / "kick-only.wav"), kick);
}

// A stem that cannot be replaced, after stems that could: the set stays the older one, with
// nothing new beside it, and the pad switches come back.
TEST(WavStems, ASetThatFailsPartWayLeavesTheOlderStemsAndNothingNew) {
  const char* stems[] = {"pad1-hihat-closed.wav", "pad3-tom-low.wav", "pad7-kick.wav",
                         "pad8-snare.wav"};
  struct Case {
    const char* what;
    const char* failing;
  };
  for (const Case c : {Case{"read-only", "pad7-kick.wav"}, Case{"folder", "pad8-snare.wav"}}) {
    TempDir dir;
    for (const char* name : stems) testing::WriteBytes(dir / name, {'o', 'l', 'd'});
    const std::filesystem::path failing = dir.path() / c.failing;
    // Compared as a string, since comparing the bare pointers would not compare the text.
    if (std::string(c.what) == "folder") {
      std::filesystem::remove(failing);
      // A folder under the stem's name cannot be replaced by a file, and as it belongs to the last
      // pad, the others have been dealt with by then.
      std::filesystem::create_directory(failing);
    } else {
      std::filesystem::permissions(failing, std::filesystem::perms::owner_write,
                                   std::filesystem::perm_options::remove);
    }
    auto s = ReferenceBeat(false);
    const auto pads = s->song.padEnabled;
    RecordingCommandHost host(s.get());
    host.folderAnswer = dir.path().string();
    EXPECT_THROW(ExportWAVstems1Click(*s, host), std::system_error) << c.what;
    // The same four names in both cases: the folder counts under its stem's name, and any
    // temporary file would be one too many.
    EXPECT_EQ(FilesIn(dir.path()), std::set<std::string>(std::begin(stems), std::end(stems)))
        << c.what;
    for (const char* name : stems) {
      // In the folder case one name has no bytes to read.
      if (std::filesystem::is_regular_file(dir / name)) {
        EXPECT_EQ(ReadBytes(dir / name), (Bytes{'o', 'l', 'd'})) << c.what << " " << name;
      }
    }
    EXPECT_EQ(s->song.padEnabled, pads) << c.what;
    EXPECT_EQ(host.calls.back(), "Restart") << c.what;
  }
}

// At the device's rate live, every stem is byte for byte the one of 44100 Hz.
TEST(WavStems, AtAnyLiveRateTheStemsAreThoseOf44100Hz) {
  TempDir dir;
  std::vector<std::set<std::string>> names;
  // 44100 has to come first, because its folder is what the later rates are compared with; in its
  // own pass the files are compared with themselves.
  for (int rate : {44100, 48000, 96000}) {
    auto s = ReferenceBeat(false);
    ASSERT_TRUE(SetSampleRate(*s, rate));
    RecordingCommandHost host(s.get());
    s->song.metronomeOn = false;
    const std::filesystem::path folder = dir / std::to_string(rate);
    std::filesystem::create_directory(folder);
    ExportStems(*s, host, folder);
    EXPECT_EQ(s->sampleRate, rate);
    names.push_back(FilesIn(folder));
    for (const std::string& name : names.back()) {
      EXPECT_EQ(ReadBytes(folder / name), ReadBytes(folder.parent_path() / "44100" / name))
          << rate << " " << name;
    }
  }
  // The loop above looks only at files that exist, so a stem missing at another rate would show
  // only here.
  EXPECT_EQ(names[1], names[0]);
  EXPECT_EQ(names[2], names[0]);
  EXPECT_EQ(names[0].size(), 4u);
}

}  // namespace
}  // namespace tamboro
