// Kit and sample loading from a sounds folder made in the test.

#include "commands/Kits.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>

#include "engine/Rounding.h"
#include "support/PipeWithoutWriter.h"
#include "support/RecordingHost.h"
#include "support/WavBuilder.h"

namespace tamboro {
namespace {

using testing::Append16;
using testing::Bytes;
using testing::FmtBody;
using testing::RiffFile;
using testing::TempDir;

using testing::RecordingHost;

// Each test gets a fresh fixture, so the temp folder, the engine state and the recorded log and
// warnings start new every time and no kit file leaks from one test into the next.
class KitsTest : public ::testing::Test {
 protected:
  KitsTest() {
    ApplyStartValues(*state);
    state->appDir = dir.path().string() + "/";
    // soundsPrefix() is built from state->appDir, so this has to follow the line that sets appDir;
    // the folder itself is made after it.
    state->soundsFolders = {soundsPrefix()};
    std::filesystem::create_directory(sounds());
  }

  std::filesystem::path sounds() const { return dir.path() / "sounds"; }
  // Ends in a slash, because tests append a file name directly and compare the result with the
  // paths quoted in log lines and warnings.
  std::string soundsPrefix() const { return state->appDir + "sounds/"; }

  // Binary mode writes the line ends exactly as given, which the tests with "\r\n" and stray CRs
  // depend on. The sounds folder has to exist already.
  void WriteText(const std::string& name, const std::string& text) const {
    std::ofstream(sounds() / name, std::ios::binary) << text;
  }

  // A kit whose nine pads all name `sample`.
  void WriteKit(const std::string& file, const std::string& name, const std::string& sample,
                const std::string& eol = "\n") const {
    std::string text = name + eol;
    for (int i = 0; i < 9; ++i) text += sample + eol;
    WriteText(file, text);
  }

  void WriteWave(const std::string& name, const Bytes& bytes) const {
    testing::WriteBytes(sounds() / name, bytes);
  }

  // Declared first, so it is destroyed after the state and the host, and the files outlive
  // whatever was loaded from them.
  TempDir dir;
  std::unique_ptr<EngineState> state = std::make_unique<EngineState>();
  RecordingHost host;
};

// Interleaved 16-bit samples climbing from -20000 in steps of 1111, so both signs occur from 10
// frames on (index 18 gives -2, index 19 gives 1109). In a 25-frame file the last two values pass
// 32767 and wrap in the cast: index 49 gives 34439, which reads back as -31097.
Bytes Stereo16(int frames) {
  Bytes data;
  for (int i = 0; i < 2 * frames; ++i) Append16(data, static_cast<uint16_t>(i * 1111 - 20000));
  return testing::PcmWave(2, 44100, 16, data);
}

TEST_F(KitsTest, TwoKitsGiveThreeLogLinesInFileNameOrder) {
  WriteWave("hit.wav", Stereo16(10));
  // The second kit is written first, so the expected numbering can only come from sorting the
  // names. Its CRLF line ends also show that no CR stays in the kit name.
  WriteKit("b-second.kit", "Second", "hit.wav", "\r\n");
  WriteKit("a-first.kit", "First", "hit.wav");
  LoadKits(*state, host);
  EXPECT_EQ(state->kits->kitCount, 2);
  EXPECT_EQ(state->kits->kitNames[0], "First");
  EXPECT_EQ(state->kits->kitNames[1], "Second");
  const std::vector<std::string> expected = {
      "Importing kit: " + soundsPrefix() + "a-first.kit \"First\"",
      "Importing kit: " + soundsPrefix() + "b-second.kit \"Second\"",
      "Total number of Drumkits: 2"};
  EXPECT_EQ(host.log, expected);
  EXPECT_TRUE(host.warnings.empty());
  // Kit k (from 0) and pad p (from 1) use bank entry 9 * k + p, so two full kits fill 1 to 18 and
  // entry 19 is the first one of a third kit.
  for (int entry = 1; entry <= 18; ++entry)
    EXPECT_TRUE(state->kits->sampleBank[entry].loaded) << entry;
  EXPECT_FALSE(state->kits->sampleBank[19].loaded);
}

TEST_F(KitsTest, NoKitGivesTheTotalLineOnly) {
  LoadKits(*state, host);
  EXPECT_EQ(state->kits->kitCount, 0);
  EXPECT_EQ(host.log, std::vector<std::string>{"Total number of Drumkits: 0"});
}

TEST_F(KitsTest, TwelveKitsLoadTheFirstTen) {
  WriteWave("hit.wav", Stereo16(4));
  for (int k = 0; k < 12; ++k) {
    // Starting at 10 gives every number two digits, so the byte order of the names is also their
    // numeric order: kit10 to kit19 load, kit20 and kit21 do not.
    const std::string n = std::to_string(10 + k);
    WriteKit("kit" + n + ".kit", "Kit " + n, "hit.wav");
  }
  WriteText("readme.txt", "not a kit");
  LoadKits(*state, host);
  EXPECT_EQ(state->kits->kitCount, 10);
  EXPECT_EQ(state->kits->kitNames[9], "Kit 19");
  // Ten import lines and the total; neither the two kits beyond the limit nor readme.txt adds a
  // line.
  ASSERT_EQ(host.log.size(), 11u);
  EXPECT_EQ(host.log.back(), "Total number of Drumkits: 10");
  // Entry 90 is 9 * 9 + 9, the ninth pad of the tenth kit.
  EXPECT_TRUE(state->kits->sampleBank[90].loaded);
}

TEST_F(KitsTest, KitWithOnlyItsNameLeavesNinePadsSilentWithoutAWarning) {
  // The text stops after the name line. Pad lines that are absent count the same as empty ones:
  // the pads are listed once in the log and no warning is given.
  WriteText("lonely.kit", "Lonely\n");
  LoadKits(*state, host);
  EXPECT_EQ(state->kits->kitCount, 1);
  // The streamed front() is evaluated only when the check fails, and then the list has an element,
  // so an empty list is no problem here.
  EXPECT_TRUE(host.warnings.empty()) << host.warnings.front();
  EXPECT_EQ(host.log,
            (std::vector<std::string>{
                "Importing kit: " + soundsPrefix() + "lonely.kit \"Lonely\"",
                "Kit \"Lonely\" (lonely.kit) leaves pads 1, 2, 3, 4, 5, 6, 7, 8 and 9 empty",
                "Total number of Drumkits: 1"}));
  for (int entry = 1; entry <= 9; ++entry) EXPECT_FALSE(state->kits->sampleBank[entry].loaded);
}

// As an import writes a kit whose drumkit has no instrument for some pads: their lines are
// empty, and its choke lines follow.
TEST_F(KitsTest, EmptyPadLinesAreSilentAndLoggedOnceAMissingSampleNamesItsKitAndPad) {
  WriteWave("kick.wav", Stereo16(4));
  // Line by line, pads 1, 3, 7 and 8 name kick.wav, pad 5 names a file that does not exist, and
  // pads 2, 4, 6 and 9 are empty. The comment and the choke line come after the ninth pad line, so
  // an empty line has to count as a pad or everything after it would shift.
  WriteText("imported.kit",
            "Imported\nkick.wav\n\nkick.wav\n\nlost.wav\n\nkick.wav\nkick.wav\n\n"
            "# Imported from a Hydrogen drumkit\nchoke 3 7\n");
  LoadKits(*state, host);
  // Comparing the whole list proves that the empty pads add no warning of their own.
  EXPECT_EQ(host.warnings, std::vector<std::string>{"Kit \"Imported\" (imported.kit), pad 5: "
                                                    "An error occurred while opening \"" +
                                                    soundsPrefix() + "lost.wav\""});
  EXPECT_EQ(std::count(host.log.begin(), host.log.end(),
                       "Kit \"Imported\" (imported.kit) leaves pads 2, 4, 6 and 9 empty"),
            1);
  // The import line, the list of empty pads and the total. Pad 5 stays out of the empty list,
  // since its line does name a sample.
  EXPECT_EQ(host.log.size(), 3u);
  for (int pad : {1, 3, 7, 8}) EXPECT_TRUE(state->kits->sampleBank[pad].loaded) << pad;
  for (int pad : {2, 4, 5, 6, 9}) EXPECT_FALSE(state->kits->sampleBank[pad].loaded) << pad;
  // The kit file counts pads from 1 and the table from 0, so "choke 3 7" puts indexes 2 and 6 of
  // kit 0 into the same group, number 1.
  EXPECT_EQ(state->kits->chokeGroups[0][2], 1);
  EXPECT_EQ(state->kits->chokeGroups[0][6], 1);
}

TEST_F(KitsTest, UnreadableKitKeepsItsNumber) {
  WriteWave("hit.wav", Stereo16(4));
  WriteKit("a.kit", "A", "hit.wav");
  // A dangling link: listed like a kit file, but it cannot be opened (even with root rights).
  std::filesystem::create_symlink(sounds() / "gone.txt", sounds() / "b.kit");
  WriteKit("c.kit", "C", "hit.wav");
  LoadKits(*state, host);
  // The kit that cannot be opened still takes number 1. C therefore stays kit 2 with entries 19 to
  // 27, and entries 10 to 18 stay empty.
  EXPECT_EQ(state->kits->kitCount, 3);
  EXPECT_EQ(state->kits->kitNames[2], "C");
  EXPECT_EQ(host.warnings,
            std::vector<std::string>{"\"" + soundsPrefix() + "b.kit\" is a link to nothing"});
  EXPECT_FALSE(state->kits->sampleBank[10].loaded);
  EXPECT_TRUE(state->kits->sampleBank[19].loaded);
}

TEST_F(KitsTest, SwappingKitsStopsTheKitVoicesAndLetsTheMetronomePlayOn) {
  WriteWave("hit.wav", Stereo16(10));
  WriteKit("a.kit", "Old", "hit.wav");
  LoadKits(*state, host);
  // The metronome's sample sits in the same bank as the kits but belongs to none of them. Its data
  // pointer is kept so that the test can tell later whether the buffer was carried over or loaded
  // again.
  LoadSample(*state, host, soundsPrefix() + "hit.wav", kMetronomeSample);
  const int16_t* metronome = state->kits->sampleBank[kMetronomeSample].data.get();
  WriteKit("b.kit", "New", "hit.wav");
  // Builds a separate bank from the folders, now with a.kit and b.kit, without being given the
  // engine state. The playing bank stays as it is until SwapKits.
  std::unique_ptr<KitBank> loaded = LoadKitBank(state->soundsFolders, state->sampleRate, host);

  ClearVoices(*state);  // as the start leaves them
  // The fields are active, sampleIndex, position, step, velocity and fadeLeft, in that order.
  // Position 12.5 is in the middle of the sample, so a restarted click would be noticed.
  const TVoice click{true, kMetronomeSample, 12.5, 1.0, 0.8, 0};
  state->render.voices[0] = TVoice{true, 3, 4.0, 1.0, 1.0, 0};
  state->render.voices[5] = click;
  state->render.voices[7] = TVoice{true, 9, 2.0, 0.5, 1.0, 100};  // a choke's fade
  // Taken before the swap, because afterwards `loaded` owns the old bank.
  const KitBank* const loadedBank = loaded.get();
  SwapKits(*state, loaded);
  EXPECT_EQ(state->kits.get(), loadedBank) << "the bank is swapped in whole";

  EXPECT_EQ(state->kits->kitCount, 2);
  EXPECT_EQ(state->kits->kitNames[1], "New");
  EXPECT_TRUE(state->kits->sampleBank[18].loaded);
  EXPECT_EQ(loaded->kitCount, 1);  // the old kits, to be freed by the caller
  // The same buffer is now in the new bank. A copy or a reload would have another address, and
  // freeing the old bank must not take the sound from the click still playing.
  EXPECT_EQ(state->kits->sampleBank[kMetronomeSample].data.get(), metronome);
  // A voice refers to its sample by bank index, and after the swap entry 3 or 9 holds another
  // bank's data. So every voice except the click has to be cleared, including the one that was
  // already fading out.
  for (int i = 0; i < kVoiceCount; ++i) {
    const TVoice& voice = state->render.voices[static_cast<size_t>(i)];
    if (i == 5) {
      EXPECT_TRUE(voice.active);
      EXPECT_EQ(voice.sampleIndex, click.sampleIndex);
      EXPECT_EQ(voice.position, click.position);
      EXPECT_EQ(voice.step, click.step);
      EXPECT_EQ(voice.velocity, click.velocity);
    } else {
      EXPECT_FALSE(voice.active) << i;
      EXPECT_EQ(voice.sampleIndex, -1) << i;
      EXPECT_EQ(voice.fadeLeft, 0) << i;
    }
  }
}

// ---- one sample ----

TEST_F(KitsTest, StereoSampleKeepsItsValuesAndRate) {
  // 25 frames of two channels; length counts single values, hence 50 below.
  WriteWave("s.wav", Stereo16(25));
  LoadSample(*state, host, soundsPrefix() + "s.wav", 3);
  const TSample& s = state->kits->sampleBank[3];
  ASSERT_TRUE(s.loaded);
  EXPECT_EQ(s.length, 50);
  EXPECT_TRUE(s.stereo);
  EXPECT_EQ(s.fileRate, 44100);
  EXPECT_EQ(s.ratio, 1.0f);
  for (int i = 0; i < 50; ++i) {
    // Positive values come back unchanged; negative ones were divided by 32768.
    const int v = static_cast<int16_t>(i * 1111 - 20000);
    // The two divisors differ, so negative values shrink slightly: -20000 / 32768 * 32767 is about
    // -19999.39 and is stored as -19999, while a positive v comes back as v.
    const double value = static_cast<float>(v > 0 ? v / 32767.0 : v / 32768.0);
    EXPECT_EQ(s.data[i], std::lrint(value * 32767.0)) << i;
  }
}

TEST_F(KitsTest, Mono8BitSampleAt22050HasHalfRatio) {
  // 8-bit WAV samples are unsigned, so a byte b maps to 2 * b / 255 - 1: 0 gives -1 and 255 gives
  // 1. Byte 128 lies just above the middle, which is why it does not become 0.
  WriteWave("m.wav", testing::PcmWave(1, 22050, 8, {0, 255, 128, 64}));
  LoadSample(*state, host, soundsPrefix() + "m.wav", 1);
  const TSample& s = state->kits->sampleBank[1];
  ASSERT_TRUE(s.loaded);
  EXPECT_EQ(s.length, 4);
  EXPECT_FALSE(s.stereo);
  EXPECT_EQ(s.ratio, 0.5f);
  EXPECT_EQ(s.data[0], -32767);
  EXPECT_EQ(s.data[1], 32767);
  EXPECT_EQ(s.data[2], 128);     // nearest(32767 / 255) of the float 1/255
  EXPECT_EQ(s.data[3], -16319);  // float(2·64/255 − 1) × 32767 = −16319.35…
}

TEST_F(KitsTest, ReloadingReplacesTheOldData) {
  WriteWave("s.wav", Stereo16(25));
  LoadSample(*state, host, soundsPrefix() + "s.wav", 2);
  // The failed load empties the entry instead of leaving the 50 values of the first load in place,
  // so a pad cannot go on playing a sound its kit no longer names.
  LoadSample(*state, host, soundsPrefix() + "missing.wav", 2);
  EXPECT_FALSE(state->kits->sampleBank[2].loaded);
  EXPECT_EQ(state->kits->sampleBank[2].length, 0);
  EXPECT_EQ(state->kits->sampleBank[2].data, nullptr);
}

// One file that LoadSample has to refuse. `name` also becomes the suffix of the test's name, so it
// may hold only letters, digits and underscores.
struct RefusedSample {
  const char* name;
  Bytes file;
  std::string endsWith;  // the message after the quoted path
};

class KitsRefused : public KitsTest, public ::testing::WithParamInterface<RefusedSample> {};

TEST_P(KitsRefused, WarnsNamingTheFileAndLeavesThePadEmpty) {
  WriteWave("x.wav", GetParam().file);
  const std::string path = soundsPrefix() + "x.wav";
  LoadSample(*state, host, path, 5);
  EXPECT_FALSE(state->kits->sampleBank[5].loaded);
  // Stops the test here on a wrong count, as the next line indexes the first warning.
  ASSERT_EQ(host.warnings.size(), 1u);
  EXPECT_EQ(host.warnings[0], "\"" + path + "\"" + GetParam().endsWith);
}

Bytes ImaFile() {
  return RiffFile(
      {{"fmt ", FmtBody(0x11, 1, 8000, 4, 256, true, {0xF9, 0x01})}, {"data", Bytes(256, 0)}});
}

// The first `n` bytes of a PCM file: the header check reads 32.
Bytes PcmHead(size_t n) {
  Bytes b = testing::PcmWave(1, 8000, 16, Bytes(4, 0));
  b.resize(n);
  return b;
}

// The header check looks for "fmt " at byte 12, directly after "WAVE". Here "LIST" stands there,
// so the file is refused although its chunks are complete.
Bytes ListBeforeFmt() {
  return RiffFile({{"LIST", {'I', 'N', 'F', 'O'}},
                   {"fmt ", FmtBody(1, 1, 8000, 16, 2)},
                   {"data", Bytes(4, 0)}});
}

// The cases go step by step deeper into loading. The 16-byte "not_riff" is called invalid and not
// too short, so a wrong tag is reported before the missing bytes are. 31 bytes fail the 32-byte
// check; 32 pass it, but the format chunk runs to byte 36, so the reader refuses the file next.
INSTANTIATE_TEST_SUITE_P(
    Files, KitsRefused,
    ::testing::Values(
        RefusedSample{"adpcm", ImaFile(),
                      " appears to be a compressed WAV-file (ADPCM, MP3, Ogg, etc.)"},
        RefusedSample{"not_riff", Bytes{'O', 'g', 'g', 'S', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
                      " is not a valid WAV-file."},
        RefusedSample{"fmt_not_first", ListBeforeFmt(), " is not a valid WAV-file."},
        RefusedSample{
            "too_short_for_the_check",
            Bytes{'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E', 'f', 'm', 't', ' ', 16, 0},
            ": Read beyond end of file"},
        RefusedSample{"one_byte_short_of_the_check", PcmHead(31), ": Read beyond end of file"},
        RefusedSample{"header_check_passes_then_the_reader_refuses", PcmHead(32),
                      ": Error 16: Cannot read 'fmt' chunk!"},
        RefusedSample{"decoder_error", testing::PcmWave(1, 8000, 12, Bytes(8, 0)),
                      ": Error 07: Unsupported sample format."},
        RefusedSample{"no_data", RiffFile({{"fmt ", FmtBody(1, 1, 8000, 16, 2)}}),
                      ": Error 23: Cannot find 'data' chunk!"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(KitsTest, TagsAreComparedInAnyCase) {
  Bytes file = testing::PcmWave(1, 8000, 16, Bytes(4, 0));
  // Bytes 8 to 11 hold "WAVE" and 12 to 15 "fmt ". Only CheckWavFile is called, so the test covers
  // the header check and not the decoding.
  file[8] = 'w';
  file[12] = 'F';
  file[13] = 'M';
  file[14] = 'T';
  WriteWave("case.wav", file);
  EXPECT_TRUE(CheckWavFile(host, soundsPrefix() + "case.wav"));
  EXPECT_TRUE(host.warnings.empty());
}

// Reading needs no write permission: neither the samples nor the kit file change their mode.
TEST_F(KitsTest, AKitOfReadOnlySamplesLoadsAndKeepsTheirModes) {
  WriteWave("ro.wav", Stereo16(3));
  WriteKit("ro.kit", "Read-only", "ro.wav");
  const std::string sample = soundsPrefix() + "ro.wav";
  const std::string kit = soundsPrefix() + "ro.kit";
  ASSERT_EQ(chmod(sample.c_str(), 0444), 0);
  ASSERT_EQ(chmod(kit.c_str(), 0400), 0);
  LoadKits(*state, host);
  EXPECT_TRUE(host.warnings.empty()) << host.warnings.front();
  for (int entry = 1; entry <= 9; ++entry)
    EXPECT_TRUE(state->kits->sampleBank[entry].loaded) << entry;
  struct stat info {};
  ASSERT_EQ(stat(sample.c_str(), &info), 0);
  // The mask drops the file type bits from st_mode and keeps the permission bits, so the value
  // compares directly with what chmod set.
  EXPECT_EQ(info.st_mode & 07777, 0444u);
  ASSERT_EQ(stat(kit.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 07777, 0400u);
}

// Kits written on Windows: any case of the extension, backslashes, names in another case,
// blanks and CRs at the ends of lines.
struct WindowsKitLine {
  const char* name;
  std::string line;  // the first pad's line as the kit file holds it
};

class WindowsKits : public KitsTest, public ::testing::WithParamInterface<WindowsKitLine> {};

TEST_P(WindowsKits, TheFirstPadFindsItsSample) {
  // The nested folders let the cases differ in folder names as well as in the file name.
  std::filesystem::create_directories(sounds() / "Sub" / "deep");
  WriteWave("Sub/deep/Hit.wav", Stereo16(7));
  // A different length from Hit.wav: 7 frames give 14 values and 3 frames give 6, so the length
  // tells which file a pad received.
  WriteWave("other.wav", Stereo16(3));
  // The blank before the CR belongs to the test: the name must come out as "Rock".
  std::string kit = "Rock \r\n" + GetParam().line + "\r\n";
  for (int pad = 2; pad <= 9; ++pad) kit += "other.wav\r\n";
  WriteText("ROCK.KIT", kit);
  LoadKits(*state, host);
  EXPECT_TRUE(host.warnings.empty()) << host.warnings.front();
  ASSERT_EQ(state->kits->kitCount, 1);
  EXPECT_EQ(state->kits->kitNames[0], "Rock");
  EXPECT_TRUE(state->kits->sampleBank[1].loaded);
  EXPECT_EQ(state->kits->sampleBank[1].length, 14);
  EXPECT_EQ(state->kits->sampleBank[2].length, 6);
}

INSTANTIATE_TEST_SUITE_P(
    Lines, WindowsKits,
    ::testing::Values(WindowsKitLine{"exact", "Sub/deep/Hit.wav"},
                      WindowsKitLine{"backslashes", "Sub\\deep\\Hit.wav"},
                      WindowsKitLine{"other_case_everywhere", "SUB\\DEEP\\HIT.WAV"},
                      WindowsKitLine{"trailing_blanks", "Sub/deep/Hit.wav  "},
                      WindowsKitLine{"trailing_cr_and_blank", "sub\\deep\\hit.wav\r \r"}),
    [](const auto& info) { return std::string(info.param.name); });

// Bytes put capitals before small letters, so the order is A.KIT, C.Kit, b.kit; ignoring case
// would put b second. "d.kitx" shows that the extension has to match in full.
TEST_F(KitsTest, KitFilesInAnyCaseKeepTheByteOrderOfTheirNames) {
  WriteWave("hit.wav", Stereo16(2));
  WriteKit("b.kit", "lower", "hit.wav");
  WriteKit("C.Kit", "mixed", "hit.wav");
  WriteKit("A.KIT", "upper", "hit.wav");
  WriteKit("d.kitx", "not a kit", "hit.wav");
  LoadKits(*state, host);
  ASSERT_EQ(state->kits->kitCount, 3);
  EXPECT_EQ(state->kits->kitNames[0], "upper");
  EXPECT_EQ(state->kits->kitNames[1], "mixed");
  EXPECT_EQ(state->kits->kitNames[2], "lower");
}

// An exact match is missing and two files fit when case is ignored, so neither is picked. The kit
// names the sample on nine pads and gets nine warnings. The two files can exist side by side only
// where file names are case-sensitive.
TEST_F(KitsTest, ANameThatMatchesTwoFilesInOtherCasesLoadsNeither) {
  WriteWave("Dup.wav", Stereo16(2));
  WriteWave("dUP.wav", Stereo16(3));
  WriteKit("a.kit", "Twins", "DUP.WAV");
  LoadKits(*state, host);
  EXPECT_FALSE(state->kits->sampleBank[1].loaded);
  ASSERT_EQ(host.warnings.size(), 9u);
  EXPECT_EQ(host.warnings[0], "Kit \"Twins\" (a.kit), pad 1: An error occurred while opening \"" +
                                  soundsPrefix() + "DUP.WAV\"");
}

TEST_F(KitsTest, AFourChannelSamplePlaysItsFirstTwoChannels) {
  Bytes data;
  constexpr int kFrames = 5;
  // Each value tells its origin: channel 0 holds 1 to 5, channel 1 holds 1001 to 1005, and the two
  // channels to be dropped start at 2001 and 3001.
  for (int frame = 0; frame < kFrames; ++frame)
    for (int channel = 0; channel < 4; ++channel)
      Append16(data, static_cast<uint16_t>(1000 * channel + frame + 1));
  WriteWave("quad.wav", testing::PcmWave(4, 44100, 16, data));
  LoadSample(*state, host, soundsPrefix() + "quad.wav", 4);
  const TSample& s = state->kits->sampleBank[4];
  ASSERT_TRUE(s.loaded);
  EXPECT_TRUE(s.stereo);
  // Two values a frame, 10 in all; keeping all four channels would give 20.
  ASSERT_EQ(s.length, 2 * kFrames);
  for (int frame = 0; frame < kFrames; ++frame) {
    for (int channel = 0; channel < 2; ++channel) {
      const int v = 1000 * channel + frame + 1;
      EXPECT_EQ(s.data[2 * frame + channel], std::lrint(static_cast<float>(v / 32767.0) * 32767.0))
          << frame << "/" << channel;
    }
  }
}

TEST_F(KitsTest, PipesInsteadOfKitsAndSamplesAreRefusedAtOnce) {
  const std::vector<std::string> pipes = {(sounds() / "pipe.kit").string(),
                                          (sounds() / "pipe.wav").string()};
  for (const std::string& pipe : pipes) ASSERT_TRUE(testing::MakePipe(pipe));
  WriteKit("real.kit", "Real", "pipe.wav");
  // Opening a pipe for reading normally waits until someone opens it for writing. The call must
  // come back without that, so the file type has to be found out before the open can block.
  EXPECT_TRUE(testing::ReturnsWithoutAWriter(pipes, [&] { LoadKits(*state, host); }));
  EXPECT_EQ(state->kits->kitCount, 2);
  // One warning for pipe.kit, which sorts first and still counts as a kit, and one for each of the
  // nine pads of real.kit.
  ASSERT_EQ(host.warnings.size(), 10u);
  EXPECT_EQ(host.warnings[0], "\"" + soundsPrefix() + "pipe.kit\" is not a regular file");
  EXPECT_EQ(host.warnings[1], "Kit \"Real\" (real.kit), pad 1: \"" + soundsPrefix() +
                                  "pipe.wav\" is not a regular file");
}

}  // namespace
}  // namespace tamboro
