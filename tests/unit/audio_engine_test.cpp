// The engine as a device renders it: exactly the frames asked for, the same sound however the
// device cuts its periods, the device's own MIDI notes at their frame, and the lamps published
// for the window.
#include <gtest/gtest.h>

#include <vector>

#include "commands/AudioEngine.h"
#include "formats/PadNotes.h"
#include "platform/ManualMidiInput.h"
#include "render_fixture.h"

namespace tamboro {
namespace {

using testing::MakeEngine;
using testing::SetSample;

// A two-bar beat with the metronome and the delay, as the window plays it.
std::unique_ptr<EngineState> Beat(EngineHost& host) {
  auto s = MakeEngine(host, 0);
  s->bufferSize = 1200;
  s->song.barCount = 2;
  s->song.metronomeOn = true;
  s->song.delayOn = true;
  SetSample(*s, kMetronomeSample, testing::Ramp(900, 5));
  for (int pad = 1; pad <= kPadCount; ++pad) SetSample(*s, pad, testing::Ramp(2500, 300 * pad));
  for (int column = 0; column < 256; column += 5)
    s->song.beatGrid[column % kPadCount][column] = static_cast<uint8_t>(1 + column % kPadCount);
  ResetTransport(*s, host);
  return s;
}

std::vector<int16_t> RenderInPeriods(AudioEngine& engine, const std::vector<uint32_t>& periods,
                                     int frames) {
  std::vector<int16_t> out(2 * frames);
  int done = 0;
  for (size_t i = 0; done < frames; ++i) {
    const auto n = std::min<uint32_t>(periods[i % periods.size()], frames - done);
    engine.Render(out.data() + 2 * done, n);
    done += static_cast<int>(n);
  }
  return out;
}

TEST(AudioEngine, RendersTheSameSoundHoweverTheDeviceCutsItsPeriods) {
  constexpr int kFrames = 3 * 105856 + 17;  // past the loop's end
  SilentHost reference;
  auto blocks = Beat(reference);
  const std::vector<int16_t> expected = testing::RenderInBlocks(*blocks, reference, kFrames);
  const std::vector<std::vector<uint32_t>> cuts = {{64}, {128}, {1200}, {4096}, {8192}, {1, 333, 7}};
  for (const auto& periods : cuts) {
    SilentHost host;
    AudioEngine engine(host, Beat(host));
    EXPECT_EQ(RenderInPeriods(engine, periods, kFrames), expected) << "periods of " << periods[0];
    EXPECT_EQ(engine.FramesRendered(), static_cast<uint64_t>(kFrames));
  }
}

// A note of the device's own MIDI sounds from the frame it came at, the next Render's first.
TEST(AudioEngine, ADevicesNoteSoundsFromItsFrame) {
  SilentHost host;
  auto s = MakeEngine(host, 0);
  SetSample(*s, 7, testing::Ramp(500, 1000));
  ResetTransport(*s, host);
  AudioEngine engine(host, std::move(s));
  for (const uint32_t before : {1u, 77u, 128u}) {
    std::vector<int16_t> silence(2 * before);
    engine.Render(silence.data(), before);
    EXPECT_EQ(silence, std::vector<int16_t>(2 * before)) << before;
    engine.PlayNote(padNoteNumbers[7 - 1], 127);
    std::vector<int16_t> sound(2 * 64);
    engine.Render(sound.data(), 64);
    EXPECT_NE(sound[0], 0) << "the hit starts the call after the note, after " << before;
    std::vector<int16_t> rest(2 * 4096);
    engine.Render(rest.data(), 4096);  // the hit dies away before the next round
  }
  engine.PlayNote(60, 127);  // a note that plays no pad
  std::vector<int16_t> after(2 * 64);
  engine.Render(after.data(), 64);
  EXPECT_EQ(after, std::vector<int16_t>(2 * 64));
}

TEST(AudioEngine, PublishesTheLampsOfEachRenderingOnceAndDropsNotesAtTheStart) {
  SilentHost host;
  AudioEngine engine(host, MakeEngine(host, 0));
  ResetTransport(engine.state(), host);
  ManualMidiInput midi;
  engine.AttachMidiInput(midi);
  EXPECT_FALSE(engine.TakeLamps());
  std::vector<int16_t> period(2 * 256);
  engine.Render(period.data(), 256);
  EXPECT_EQ(engine.TakeLamps(), std::optional<uint8_t>(host.LampBits()));
  EXPECT_TRUE(host.IsLampVisible(BeatLamp::green)) << "bar 0, tick 0";
  EXPECT_FALSE(engine.TakeLamps()) << "taken once";

  // A note that came while the sound was off is dropped when it starts; one after it plays.
  engine.state().song.padEnabled[6] = false;
  midi.Send({0x99, padNoteNumbers[7 - 1], 100});
  engine.PrepareStart(false);
  engine.Render(period.data(), 256);
  EXPECT_FALSE(engine.TakeDisplayWanted());
  midi.Send({0x99, padNoteNumbers[7 - 1], 100});
  engine.Render(period.data(), 256);
  const auto wanted = engine.TakeDisplayWanted();
  ASSERT_TRUE(wanted) << "the note switched pad 7 on";
  EXPECT_TRUE(wanted->pads);
  EXPECT_FALSE(wanted->labels);
  EXPECT_TRUE(wanted->shown.padEnabled[6]) << "the snapshot shows the pad on";
  EXPECT_TRUE(engine.state().song.padEnabled[6]);
  EXPECT_FALSE(engine.TakeDisplayWanted()) << "taken once";
}

}  // namespace
}  // namespace tamboro
