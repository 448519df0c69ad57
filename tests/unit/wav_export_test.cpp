/*
 * Compares the files of the WAV export with what the engine renders live from the top of the loop.
 * PlayingEngine builds a beat whose clock stands mid-loop, and Reference renders the same beat,
 * rewound and without the click, as the expected samples. Some tests run the menu command, with
 * its dialog, questions and restart; others call ExportWav directly, after switching the metronome
 * off themselves, so that no restart disturbs the state they inspect. The rest check that
 * cancelled, refused and failed exports leave the target file alone, and that the engine keeps its
 * live sound and sample rate.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <tuple>

#include "commands/WavExport.h"
#include "engine/EffectKeys.h"
#include "engine/SampleRate.h"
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

// A question is logged as "Ask " and its text, so counting this string tells how often the user
// was asked.
constexpr char kOverwrite[] = "Ask Are you sure you want to overwrite this file?";

// An engine with a bass drum on every quarter, a snare on the backbeat, a loud metronome
// click, the delay on, and the loop standing somewhere in its second bar, as if playing.
std::unique_ptr<EngineState> PlayingEngine(EngineHost& host, int bars = 1) {
  auto s = testing::MakeEngine(host, 0);
  testing::SetSample(*s, kMetronomeSample, std::vector<int16_t>(300, 20000));
  testing::SetSample(*s, 7, testing::Ramp(3000, 100));
  testing::SetSample(*s, 8, testing::Ramp(2000, -3000), true);
  s->song.barCount = bars;
  // The row is the pad number less one, and columns run on from bar to bar. A quarter is 32 ticks,
  // so in the first bar the drum falls on 0, 32, 64 and 96 and the snare on 32 and 96.
  for (int column = 0; column < bars * s->song.ticksPerBar; column += 32)
    s->song.beatGrid[6][column] = 7;
  for (int column = 32; column < bars * s->song.ticksPerBar; column += 64)
    s->song.beatGrid[7][column] = 8;
  s->song.metronomeOn = true;
  s->song.delayOn = true;
  // The clock stands in the last bar at tick 40, so an export that forgot to rewind would differ
  // from Reference at once.
  s->render.transport.bar = bars - 1;
  s->render.transport.tick = 40;
  return s;
}

// What the engine renders from the top of the loop without the metronome, `blocks` blocks.
std::vector<int16_t> Reference(int bars, int blocks, int barLength = 0) {
  SilentHost host;
  auto s = PlayingEngine(host, bars);
  // Zero keeps the engine's own bar length. A test that shortens the bar passes the same length
  // here, so that both engines loop alike.
  if (barLength > 0) s->render.barLength = barLength;
  s->song.metronomeOn = false;
  ResetTransport(*s, host);
  return testing::RenderInBlocks(*s, host, blocks * s->bufferSize);
}

// The samples after the header, left and right alternating. The file must be at least as long as
// the header, because the subtraction is unsigned, and the plain copy relies on a little-endian
// machine, as WAV stores its values that way.
std::vector<int16_t> Samples(const Bytes& file) {
  std::vector<int16_t> samples((file.size() - kWaveHeaderBytes) / 2);
  std::memcpy(samples.data(), file.data() + kWaveHeaderBytes, samples.size() * 2);
  return samples;
}

TEST(WavExport, OneBarHasTheCanonicalHeaderAndTheRenderedFrames) {
  TempDir dir;
  SilentHost quiet;
  auto s = PlayingEngine(quiet);
  RecordingCommandHost host(s.get());
  host.saveAnswer = dir / "one.wav";
  const int barLength = s->render.barLength;
  ExportWAV1Click(*s, host);

  const Bytes file = ReadBytes(dir / "one.wav");
  // A frame is two channels of two bytes, hence 4 bytes a frame after the 44 of the header.
  ASSERT_EQ(file.size(), 44u + 4u * barLength);
  const Bytes header = {'R',  'I',  'F', 'F', 0, 0, 0,  0, 'W', 'A', 'V',  'E',  'f', 'm',
                        't',  ' ',  16,  0,   0, 0, 1,  0, 2,   0,   0x44, 0xAC, 0,   0,
                        0x10, 0xB1, 2,   0,   4, 0, 16, 0, 'd', 'a', 't',  'a'};
  Bytes got(file.begin(), file.begin() + 40);
  // Bytes 4 to 7 depend on the length of the data, so they are blanked for the comparison and
  // checked on their own below, as is the data size at 40, which the 40 copied bytes leave out.
  std::fill_n(got.begin() + 4, 4, 0);
  EXPECT_EQ(got, header);
  // The RIFF size counts what follows its own field: 44 header bytes less the first 8 make 36,
  // plus the data.
  EXPECT_EQ(testing::Load32(file, 4), 36u + 4u * barLength);
  EXPECT_EQ(testing::Load32(file, 40), 4u * barLength);

  // Rounds up to whole blocks: 2500 frames in blocks of 1200 give 3699 / 1200 = 3. The reference
  // then runs past the loop's end and is cut back to two values a frame.
  const int blocks = (barLength + s->bufferSize - 1) / s->bufferSize;
  std::vector<int16_t> expected = Reference(1, blocks);
  expected.resize(2 * barLength);
  EXPECT_EQ(Samples(file), expected);
}

// Voices ringing, the delay's echoes in its lines and every momentary effect held, as while
// playing: the file is still the loop from silence, and the live sound is as it was.
TEST(WavExport, StartsFromSilenceWhateverSoundsLiveAndLeavesTheLiveSoundAsItWas) {
  TempDir dir;
  SilentHost quiet;
  auto s = PlayingEngine(quiet);
  TriggerVoice(*s, 7, 1.0);
  TriggerVoice(*s, 8, 0.8);
  // Rendering between the triggers moves the first voices on and feeds the delay, while the voice
  // triggered afterwards is still at its start.
  testing::RenderInBlocks(*s, quiet, 1500);
  TriggerVoice(*s, 8, 1.0);
  s->render.stutterOn = true;
  s->render.flangerOn = true;
  ReversePrepare(*s, s->render.barLength);
  s->render.reverseArmed = true;
  const auto live = s->render.voices;
  // Without a sounding voice the comparison at the end would prove nothing.
  ASSERT_TRUE(std::any_of(live.begin(), live.end(), [](const TVoice& v) { return v.active; }));
  RecordingCommandHost host(s.get());
  // The export without the menu command's restart, whose first tick would start new voices.
  s->song.metronomeOn = false;
  ExportWav(*s, host, dir / "live.wav");

  const int blocks = (s->render.barLength + s->bufferSize - 1) / s->bufferSize;
  std::vector<int16_t> expected = Reference(1, blocks);
  expected.resize(2 * s->render.barLength);
  EXPECT_EQ(Samples(ReadBytes(dir / "live.wav")), expected);
  for (int i = 0; i < kVoiceCount; ++i) {
    const TVoice& v = s->render.voices[i];
    // Positions and steps are compared exactly, since the voices must come back untouched, not
    // merely close.
    EXPECT_EQ(std::tie(v.active, v.sampleIndex, v.position, v.step, v.velocity, v.fadeLeft),
              std::tie(live[i].active, live[i].sampleIndex, live[i].position, live[i].step,
                       live[i].velocity, live[i].fadeLeft))
        << "voice " << i;
  }
  EXPECT_TRUE(s->render.stutterOn);
  EXPECT_TRUE(s->render.flangerOn);
  EXPECT_TRUE(s->render.reverseArmed);
}

TEST(WavExport, TheMetronomeIsLeftOutAndSwitchedOnAgain) {
  TempDir dir;
  SilentHost quiet;
  auto s = PlayingEngine(quiet);
  RecordingCommandHost host(s.get());
  host.saveAnswer = dir / "click.wav";
  ExportWAV1Click(*s, host);
  EXPECT_TRUE(s->song.metronomeOn);

  // The reference would differ if the click were in it.
  auto withClick = PlayingEngine(quiet);
  // The clock must start at the top here too, or the two renderings would differ by their position
  // and not by the click.
  ResetTransport(*withClick, quiet);
  const std::vector<int16_t> clicked = testing::RenderInBlocks(*withClick, quiet, 2000);
  const std::vector<int16_t> file = Samples(ReadBytes(dir / "click.wav"));
  ASSERT_GE(file.size(), clicked.size());
  EXPECT_NE(std::vector<int16_t>(file.begin(), file.begin() + clicked.size()), clicked);
  const std::vector<int16_t> reference = Reference(1, 2);
  // 2000 frames are 4000 values, and the two blocks of the reference hold 2400 frames, enough to
  // cover them.
  EXPECT_TRUE(std::equal(reference.begin(), reference.begin() + 4000, file.begin()));
}

TEST(WavExport, TheLastBlockIsRenderedWholeButWrittenToTheLoopsEnd) {
  TempDir dir;
  SilentHost quiet;
  auto s = PlayingEngine(quiet);
  s->render.barLength = 2500;  // with bufferSize 1200: 1200 + 1200 + 100 frames
  // The numbers below hold only for this block size: three blocks make 3600 frames, of which 2500
  // are written.
  ASSERT_EQ(s->bufferSize, 1200);
  RecordingCommandHost host(s.get());
  host.saveAnswer = dir / "cut.wav";
  // The export without the menu command's restart afterwards, so the clock shows the renders.
  s->song.metronomeOn = false;
  ExportWav(*s, host, host.saveAnswer.value());

  const Bytes file = ReadBytes(dir / "cut.wav");
  ASSERT_EQ(file.size(), 44u + 4u * 2500);
  EXPECT_EQ(testing::Load32(file, 40), 10000u);
  std::vector<int16_t> expected = Reference(1, 3, 2500);
  // 2500 frames of two values each; the other 1100 rendered frames must not reach the file.
  expected.resize(5000);
  EXPECT_EQ(Samples(file), expected);

  SilentHost referenceHost;
  auto three = PlayingEngine(referenceHost);
  three->song.metronomeOn = false;
  ResetTransport(*three, referenceHost);
  // Three whole blocks bring this clock to frame 3600. The exporting engine must stand at the same
  // tick, with the same frames left in it, which shows that its last block was not shortened to
  // 100 frames.
  for (int i = 0; i < 3; ++i) RenderBlock(*three, referenceHost);
  EXPECT_EQ(s->render.transport.tick, three->render.transport.tick);
  EXPECT_EQ(s->render.transport.tickFramesLeft, three->render.transport.tickFramesLeft);
}

TEST(WavExport, ManyBarsFollowTheLoopAcrossItsBars) {
  TempDir dir;
  SilentHost quiet;
  auto s = PlayingEngine(quiet, 3);
  RecordingCommandHost host(s.get());
  host.saveAnswer = dir / "three.wav";
  const int frames = 3 * s->render.barLength;
  ExportWAV1Click(*s, host);
  const std::vector<int16_t> file = Samples(ReadBytes(dir / "three.wav"));
  // Rounds up to whole blocks of 1200, the fixture's block size, so this line has to change along
  // with it.
  std::vector<int16_t> expected = Reference(3, (frames + 1199) / 1200);
  expected.resize(2 * frames);
  EXPECT_EQ(file, expected);
}

TEST(WavExport, StepsRunInOrderAndTheDialogIsTheExportOne) {
  TempDir dir;
  SilentHost quiet;
  auto s = PlayingEngine(quiet);
  RecordingCommandHost host(s.get());
  host.saveAnswer = dir / "order.wav";
  ExportWAV1Click(*s, host);
  ASSERT_EQ(host.dialogs.size(), 1u);
  EXPECT_EQ(host.dialogs[0].title, "Export Wav");
  EXPECT_EQ(host.dialogs[0].defaultExtension, "wav");
  EXPECT_EQ(host.dialogs[0].filter, "Wave files (*.wav)|*.wav|All files (*.*)|*.*");
  std::vector<std::string> steps;
  // Display refreshes may come anywhere and any number of times, so calls that begin with
  // "Refresh" are dropped before the order is compared.
  for (const std::string& call : host.calls)
    if (call.rfind("Refresh", 0) != 0) steps.push_back(call);
  // The sound stops before the dialog opens, the rewind falls inside the busy span, and the
  // restart comes last, which leaves the clock at the top.
  EXPECT_EQ(steps, (std::vector<std::string>{"StopSound", "Save Export Wav", "Busy on", "Rewind",
                                             "Busy off", "Restart"}));
  EXPECT_EQ(s->render.transport.bar, 0);
  EXPECT_EQ(s->render.transport.tick, 0);
}

TEST(WavExport, CancelOrNoLeavesFilesAloneAndBringsEverythingBack) {
  TempDir dir;
  const std::string existing = dir / "keep.wav";
  testing::WriteBytes(existing, Bytes{1, 2, 3});
  for (const bool cancel : {true, false}) {
    SilentHost quiet;
    auto s = PlayingEngine(quiet);
    RecordingCommandHost host(s.get());
    // An empty answer stands for a cancelled dialog. With a path given, the file exists, so the
    // question is asked and answered with no.
    if (!cancel) host.saveAnswer = existing;
    host.yesNoAnswer = false;
    ExportWAV1Click(*s, host);
    EXPECT_EQ(host.Count(kOverwrite), cancel ? 0 : 1);
    EXPECT_EQ(host.Count("Rewind"), 0);
    EXPECT_TRUE(s->song.metronomeOn);
    EXPECT_EQ(host.calls.back(), "Restart");
  }
  EXPECT_EQ(ReadBytes(existing), (Bytes{1, 2, 3}));
  // A default directory iterator marks the end, so this counts the entries: the kept file and no
  // leftover beside it.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1);
}

TEST(WavExport, YesReplacesAnExistingFile) {
  TempDir dir;
  const std::string existing = dir / "old.wav";
  testing::WriteBytes(existing, Bytes{1, 2, 3});
  SilentHost quiet;
  auto s = PlayingEngine(quiet);
  RecordingCommandHost host(s.get());
  host.saveAnswer = existing;
  ExportWAV1Click(*s, host);
  // The host's answer is left at its default, which has to be yes for this test.
  EXPECT_EQ(host.Count(kOverwrite), 1);
  EXPECT_EQ(ReadBytes(existing).size(), 44u + 4u * s->render.barLength);
}

TEST(WavExport, AFullDiskIsReportedAndRestoresEverything) {
  TempDir dir;
  const std::string existing = dir / "mine.wav";
  testing::WriteBytes(existing, Bytes(100, 7));
  SilentHost quiet;
  auto s = PlayingEngine(quiet, 4);
  RecordingCommandHost host(s.get());
  host.saveAnswer = existing;
  {
    // Four bars need far more than 50000 bytes, so the write fails part way. The inner scope ends
    // the limit's life before the files are read back.
    testing::FileSizeLimit limit(50000);
    EXPECT_THROW(ExportWAV1Click(*s, host), std::system_error);
  }
  // The old content must survive whole, so the target may not be emptied or overwritten before the
  // new file is complete.
  EXPECT_EQ(ReadBytes(existing), Bytes(100, 7));
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1);
  EXPECT_TRUE(s->song.metronomeOn);
  EXPECT_EQ(host.Count("Busy on"), 1);
  // The busy state has to end on the way out of the exception as well, or the user would be left
  // with a busy program.
  EXPECT_EQ(host.Count("Busy off"), 1);
  EXPECT_EQ(host.calls.back(), "Restart");
}

// A block size beyond the mix buffer (a hand-edited settings file) renders and writes the
// largest block the buffer holds, never what lies behind it.
TEST(WavExport, ABlockSizeBeyondTheMixBufferExportsAsTheLargestBlock) {
  TempDir dir;
  SilentHost quiet;
  std::vector<Bytes> files;
  for (const int size : {kMaxBufferSize, 5000}) {
    auto s = PlayingEngine(quiet, 2);
    // The size is set directly on the engine, as a settings file could do it, and the first pass
    // with the largest size gives the file to compare with.
    s->bufferSize = size;
    RecordingCommandHost host(s.get());
    host.saveAnswer = dir / ("block" + std::to_string(size) + ".wav");
    ExportWAV1Click(*s, host);
    files.push_back(ReadBytes(host.saveAnswer.value()));
  }
  EXPECT_EQ(files[1], files[0]);
}

TEST(WavExport, AReadOnlyTargetFailsAndStays) {
  TempDir dir;
  const std::string existing = dir / "locked.wav";
  testing::WriteBytes(existing, Bytes(10, 3));
  // Only the file loses its write permission, while its folder stays writable. On POSIX systems a
  // rename over such a file would succeed, so the refusal must come from the file's own
  // permission.
  std::filesystem::permissions(existing, std::filesystem::perms::owner_write,
                               std::filesystem::perm_options::remove);
  SilentHost quiet;
  auto s = PlayingEngine(quiet);
  RecordingCommandHost host(s.get());
  host.saveAnswer = existing;
  EXPECT_THROW(ExportWAV1Click(*s, host), std::system_error);
  EXPECT_EQ(ReadBytes(existing), Bytes(10, 3));
  EXPECT_EQ(host.calls.back(), "Restart");
}

// Live play at the device's rate, with voices sounding, echoes in the lines and the flanger
// held: the file is byte for byte the one of 44100 Hz, and afterwards the engine plays on at the
// device's rate as it was.
class WavExportAtRate : public ::testing::TestWithParam<int> {};

TEST_P(WavExportAtRate, TheFileIsThatOf44100HzAndTheLiveRateStays) {
  TempDir dir;
  SilentHost quiet;
  auto at44100 = PlayingEngine(quiet, 2);
  at44100->song.metronomeOn = false;
  RecordingCommandHost host44100(at44100.get());
  ExportWav(*at44100, host44100, dir / "at44100.wav");

  const int rate = GetParam();
  auto s = PlayingEngine(quiet, 2);
  ASSERT_TRUE(SetSampleRate(*s, rate));
  // Plays on at the new rate, so that the voices and the echoes carry state that belongs to it
  // when the export begins.
  testing::RenderInBlocks(*s, quiet, 5000);
  TriggerVoice(*s, 8, 1.0);
  ASSERT_TRUE(EffectDown(*s, HeldEffect::kFlanger));
  const auto voices = s->render.voices;
  const auto ticks = s->render.tickLengths;
  // The tuple holds copies, not references, so the export cannot change the values it is later
  // compared with.
  const std::tuple live{s->render.barLength,         s->render.delayLeft.length,
                        s->render.delayRight.length, s->render.flangerLeft.length,
                        s->render.flangerLeft.rate,  s->kits->sampleBank[7].ratio};
  // If the rate did not change the bar length, equal files would not show that the export renders
  // at 44100 Hz.
  ASSERT_NE(s->render.barLength, at44100->render.barLength);
  RecordingCommandHost host(s.get());
  s->song.metronomeOn = false;
  ExportWav(*s, host, dir / "live.wav");

  EXPECT_EQ(ReadBytes(dir / "live.wav"), ReadBytes(dir / "at44100.wav"));
  EXPECT_EQ(s->sampleRate, rate);
  EXPECT_EQ(s->render.tickLengths, ticks);
  EXPECT_EQ(std::tuple(s->render.barLength, s->render.delayLeft.length, s->render.delayRight.length,
                       s->render.flangerLeft.length, s->render.flangerLeft.rate,
                       s->kits->sampleBank[7].ratio),
            live);
  // The length in use may be right while the buffer is still sized for 44100 Hz, so the buffer's
  // own size is checked as well.
  EXPECT_EQ(std::ssize(s->render.delayLeft.line), TDelay::MaxLength(rate) + 2);
  EXPECT_TRUE(s->render.flangerOn);
  for (int i = 0; i < kVoiceCount; ++i) {
    const TVoice& v = s->render.voices[i];
    EXPECT_EQ(std::tie(v.active, v.sampleIndex, v.position, v.step, v.velocity, v.fadeLeft),
              std::tie(voices[i].active, voices[i].sampleIndex, voices[i].position, voices[i].step,
                       voices[i].velocity, voices[i].fadeLeft))
        << "voice " << i;
  }
}

// A write that fails halfway through the file leaves the engine at the device's rate too.
TEST(WavExport, AFailedExportLeavesTheLiveRate) {
  TempDir dir;
  SilentHost quiet;
  auto s = PlayingEngine(quiet, 4);
  ASSERT_TRUE(SetSampleRate(*s, 48000));
  const int barLength = s->render.barLength;
  RecordingCommandHost host(s.get());
  host.saveAnswer = dir / "full.wav";
  {
    testing::FileSizeLimit limit(50000);
    EXPECT_THROW(ExportWAV1Click(*s, host), std::system_error);
  }
  EXPECT_EQ(s->sampleRate, 48000);
  EXPECT_EQ(s->render.barLength, barLength);
  // A sixteenth lasts 60 / 100 / 4 = 0.15 s, which is 7200 frames at 48000 Hz, and five of them
  // make 36000. At 44100 Hz it would be 33075.
  EXPECT_EQ(s->render.delayLeft.length, 36000);  // five sixteenths at tempo 100
  EXPECT_EQ(s->kits->sampleBank[7].ratio, SampleRatio(44100, 48000));
}

// 22050 is the case below 44100, where the export runs at a higher rate than the live sound; the
// others run higher live.
INSTANTIATE_TEST_SUITE_P(Rates, WavExportAtRate, ::testing::Values(48000, 96000, 22050, 192000));

}  // namespace
}  // namespace tamboro
