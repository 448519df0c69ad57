// The engine at the device's rate: every length that follows from the rate lasts as long in
// seconds as at 44100 Hz, and a round trip back to 44100 Hz renders today's bytes.

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <utility>

#include "commands/Kits.h"
#include "engine/EffectKeys.h"
#include "engine/SampleRate.h"
#include "render_fixture.h"

namespace tamboro {
namespace {

using testing::Left;
using testing::MakeEngine;
using testing::MixFrames;
using testing::RenderInBlocks;
using testing::Right;
using testing::SetSample;

constexpr int kRates[] = {8000, 22050, 44100, 48000, 88200, 96000, 192000};

class AtRate : public ::testing::TestWithParam<int> {
 protected:
  int rate() const { return GetParam(); }
  SilentHost host;
};

// Each tick lasts as long as at 44100 Hz to within a frame of each rate, for every groove
// (swing included) and tempo, so a bar does too, to within a frame per tick.
TEST_P(AtRate, TicksAndBarsLastAsLongInSeconds) {
  for (int groove = 0; groove < kGrooveCount; ++groove) {
    for (int tempo : {20, 50, 100, 133, 500}) {
      auto at44100 = MakeEngine(host, groove);
      auto here = MakeEngine(host, groove);
      at44100->song.tempo = here->song.tempo = tempo;
      ComputeTickLengths(*at44100, host);
      ASSERT_TRUE(SetSampleRate(*here, rate()));
      ComputeTickLengths(*here, host);
      for (int t = 0; t < here->song.ticksPerBar; ++t) {
        const double seconds = here->render.tickLengths[t] / double(rate());
        ASSERT_NEAR(seconds, at44100->render.tickLengths[t] / 44100.0, 1.0 / rate() + 1.0 / 44100)
            << "groove " << groove << " tempo " << tempo << " tick " << t;
      }
      // Swing moves time between the two sixteenths of a pair: a bar of 128 ticks is still four
      // quarters of 60 / tempo seconds.
      const double bar = 240.0 / tempo * here->song.ticksPerBar / kMaxTicksPerBar;
      EXPECT_NEAR(here->render.barLength / double(rate()), bar,
                  double(here->song.ticksPerBar) / rate())
          << "groove " << groove << " tempo " << tempo;
    }
  }
}

// Both delay times follow: a sixteenth at tempo 100 is 0.15 s, the longest delay is 65535 frames
// at 44100 Hz (1.486 s) at every rate, and the line holds it.
TEST_P(AtRate, DelayTimesLastAsLongInSeconds) {
  auto s = MakeEngine(host);
  ASSERT_TRUE(SetSampleRate(*s, rate()));
  for (int mode = 0; mode < 10; ++mode) {
    s->song.delayMode = mode;
    for (int tempo : {50, 100, 500}) {
      s->song.tempo = tempo;
      ComputeTickLengths(*s, host);
      for (const TDelay* d : {&s->render.delayLeft, &s->render.delayRight}) {
        SCOPED_TRACE(::testing::Message() << "mode " << mode << " tempo " << tempo);
        const char* table = d == &s->render.delayLeft ? "1234535365" : "1234553632";
        const int sixteenths = table[mode] - '0';
        const int64_t frames = NearestQuotient(int64_t{rate()} * 15 * sixteenths, tempo);
        EXPECT_EQ(d->length, std::min(frames, FramesAtRate(TDelay::kMaxLength, rate())));
        EXPECT_EQ(d->loopEnd, d->length);
        EXPECT_GE(std::ssize(d->line), d->length + 2);
      }
    }
  }
  EXPECT_EQ(std::ssize(s->render.delayLeft.line), FramesAtRate(TDelay::kMaxLength, rate()) + 2);
}

// A click through the whole engine at tempo 100, mode 6: five sixteenths (0.75 s) later on the
// left, three (0.45 s) on the right, then again each time.
TEST_P(AtRate, TheEchoComesBackAfterTheSameTime) {
  auto s = MakeEngine(host);
  s->song.delayOn = true;
  SetSample(*s, 1, {10000});
  ASSERT_TRUE(SetSampleRate(*s, rate()));
  TriggerVoice(*s, 1, 1.0 / 0.7);
  ResetTransport(*s, host);
  const int left = static_cast<int>(NearestQuotient(int64_t{rate()} * 3, 4));
  const int right = static_cast<int>(NearestQuotient(int64_t{rate()} * 9, 20));
  const auto out = RenderInBlocks(*s, host, 2 * left + 1);
  for (int j = 0; j <= 2 * left; ++j) {
    int want = 0;
    if (j == 0) want = 10000;
    if (j == left) want = 3000;
    if (j == 2 * left) want = 600;
    ASSERT_EQ(Left(out, j), want) << j;
    want = 0;
    if (j == 0) want = 10000;
    if (j == right) want = 3000;
    if (j == 2 * right) want = 600;
    if (j == 3 * right) want = 120;
    ASSERT_EQ(Right(out, j), want) << j;
  }
}

// A sample of 44100 Hz plays at ratio 44100 / rate: its N frames last N × rate / 44100 output
// frames (it sounds until its read position passes the last frame), as do the metronome's.
TEST_P(AtRate, ASampleLastsAsLongInSeconds) {
  constexpr int kFrames = 4410;
  const int rendered = kFrames * (rate() / 44100 + 2);
  for (int entry : {kMetronomeSample, 1}) {
    const bool stereo = entry == 1;
    auto s = MakeEngine(host);
    SetSample(*s, entry, std::vector<int16_t>(stereo ? 2 * kFrames : kFrames, 10000), stereo);
    ASSERT_TRUE(SetSampleRate(*s, rate()));
    EXPECT_EQ(s->kits->sampleBank[entry].ratio, static_cast<float>(44100.0 / rate()));
    TriggerVoice(*s, entry, 1.0);
    const auto out = MixFrames(*s, rendered);
    int sounding = 0;
    while (sounding < rendered && Left(out, sounding) != 0) ++sounding;
    for (int j = sounding; j < rendered; ++j) ASSERT_EQ(Left(out, j), 0) << j;
    EXPECT_NEAR(sounding, (kFrames - 1) * double(rate()) / 44100 + 1, 1.0) << "entry " << entry;
  }
}

// The flanger's greatest delay (70 × 1.5 frames at 44100 Hz, 2.4 ms) and its sweep's period in
// seconds are those of 44100 Hz.
TEST_P(AtRate, FlangerDelayAndSweepLastAsLongInSeconds) {
  auto s = MakeEngine(host);
  ASSERT_TRUE(SetSampleRate(*s, rate()));
  ASSERT_TRUE(EffectDown(*s, HeldEffect::kFlanger));
  EXPECT_NEAR(s->render.flangerLeft.length / double(rate()), 105 / 44100.0, 0.5 / rate() + 1e-12);
  EXPECT_EQ(s->render.flangerLeft.length, s->render.flangerRight.length);
  // The sweep runs 999 table steps a period.
  for (auto [f, sweep] :
       {std::pair{&s->render.flangerLeft, 31}, std::pair{&s->render.flangerRight, 32}}) {
    const double period = 999 / f->rate / rate();
    EXPECT_NEAR(period, 999 / (sweep / 2205.0) / 44100, 1e-12 * period) << sweep;
  }
}

// The choke's fade lasts about 6 ms at every rate; at the high rates it is longer than one of
// its pieces (256 frames) and still exact and linear.
TEST_P(AtRate, ChokeFadeLastsAsLongInSeconds) {
  auto s = MakeEngine(host);
  SetSample(*s, 1, std::vector<int16_t>(8, 0));
  SetSample(*s, 2, std::vector<int16_t>(100000, 10000), true);
  s->kits->chokeGroups[0] = {1, 1, 0, 0, 0, 0, 0, 0, 0};
  ASSERT_TRUE(SetSampleRate(*s, rate()));
  const int fade = ChokeFadeFrames(rate());
  EXPECT_NEAR(fade / double(rate()), 256 / 44100.0, 0.5 / rate() + 1e-12);
  TriggerVoice(*s, 2, 1.0 / 0.7);
  MixFrames(*s, 100);
  TriggerVoice(*s, 1, 1.0);
  const auto out = MixFrames(*s, fade + 100);
  for (int k = 0; k < fade + 100; ++k) {
    const int64_t want = k < fade ? NearestQuotient(int64_t{10000} * (fade - k), fade) : 0;
    ASSERT_EQ(Left(out, k), want) << k;
    ASSERT_EQ(Right(out, k), want) << k;
  }
}

// The stutter's longest piece is 8192 frames at 44100 Hz (186 ms) at every rate.
TEST_P(AtRate, StutterLongestPieceLastsAsLongInSeconds) {
  auto s = MakeEngine(host);
  ASSERT_TRUE(SetSampleRate(*s, rate()));
  StutterStart(*s, 1 << 30, 128);
  EXPECT_EQ(s->render.stutter.size, FramesAtRate(TStutter::kMaxSize, rate()));
  EXPECT_LT(s->render.stutter.size, TStutter::kRingSize);
  StutterStart(*s, 128 * 1000, 128);
  EXPECT_EQ(s->render.stutter.size, 1000);
}

INSTANTIATE_TEST_SUITE_P(Rates, AtRate, ::testing::ValuesIn(kRates));

// A beat with stereo and mono samples of several file rates, a choke group, swing and the delay.
std::unique_ptr<EngineState> Beat(EngineHost& host) {
  auto s = MakeEngine(host, 0);
  SetSample(*s, kMetronomeSample, std::vector<int16_t>(300, 20000));
  for (int pad = 1; pad <= kPadCount; ++pad)
    SetSample(*s, pad, testing::Ramp(2000 + 400 * pad, -1200 * pad), pad % 2 == 0,
              22050 + 4000 * pad);
  s->kits->chokeGroups[0] = {1, 1, 0, 0, 0, 0, 0, 0, 0};
  for (int column = 0; column < 128; column += 8) s->song.beatGrid[1][column] = 2;
  for (int column = 4; column < 128; column += 16) s->song.beatGrid[0][column] = 1;
  for (int column = 0; column < 128; column += 32) s->song.beatGrid[6][column] = 7;
  for (int column = 32; column < 128; column += 64) s->song.beatGrid[7][column] = 8;
  s->song.metronomeOn = true;
  s->song.delayOn = true;
  return s;
}

std::vector<int16_t> RenderFromTheTop(EngineState& s, EngineHost& host) {
  ClearVoices(s);
  ResetTransport(s, host);
  return RenderInBlocks(s, host, 3 * s.render.barLength);
}

TEST(SampleRate, BackTo44100TheBeatRendersTodaysBytes) {
  SilentHost host;
  auto today = Beat(host);
  const auto expected = RenderFromTheTop(*today, host);
  for (int rate : {48000, 96000, 8000}) {
    auto s = Beat(host);
    ASSERT_TRUE(SetSampleRate(*s, rate));
    const auto there = RenderFromTheTop(*s, host);
    EXPECT_NE(there.size(), expected.size()) << rate;
    // Voices sounding and echoes in the lines while the rate changes back.
    TriggerVoice(*s, 2, 1.0);
    TriggerVoice(*s, 1, 1.0);
    MixFrames(*s, 100);
    ASSERT_TRUE(SetSampleRate(*s, 44100));
    EXPECT_EQ(s->render.tickLengths, today->render.tickLengths) << rate;
    EXPECT_EQ(s->render.barLength, today->render.barLength) << rate;
    for (int entry = 0; entry <= kPadCount; ++entry)
      EXPECT_EQ(s->kits->sampleBank[entry].ratio, today->kits->sampleBank[entry].ratio) << entry;
    EXPECT_TRUE(RenderFromTheTop(*s, host) == expected) << rate;
  }
}

TEST(SampleRate, SoundingVoicesGoOnAtTheirSamplesNewStep) {
  SilentHost host;
  auto s = MakeEngine(host);
  SetSample(*s, 1, std::vector<int16_t>(5000, 100), false, 22050);
  SetSample(*s, 2, std::vector<int16_t>(5000, 100), false, 44100);
  s->kits->chokeGroups[0] = {1, 1, 0, 0, 0, 0, 0, 0, 0};
  TriggerVoice(*s, 2, 1.0);
  TriggerVoice(*s, 1, 1.0);  // chokes pad 2's voice
  MixFrames(*s, 128);
  ASSERT_EQ(s->render.voices[0].fadeLeft, 128);
  ASSERT_TRUE(SetSampleRate(*s, 88200));
  EXPECT_EQ(s->render.voices[0].step, 0.5);
  EXPECT_EQ(s->render.voices[0].fadeLeft, 256);  // half of the fade's 512 frames at 88200 Hz
  EXPECT_EQ(s->render.voices[1].step, 0.25);
  EXPECT_EQ(s->render.voices[1].position, 64.0);  // the position in the sample stays
}

TEST(SampleRate, AHeldFlangerFollowsAndAReleasedOneIsSetUpAtItsNextPress) {
  SilentHost host;
  auto s = MakeEngine(host);
  ASSERT_TRUE(EffectDown(*s, HeldEffect::kFlanger));
  ASSERT_TRUE(SetSampleRate(*s, 96000));
  EXPECT_EQ(s->render.flangerLeft.length, 229);  // 70 × 1.5 × 96000 / 44100 = 228.57
  EffectUp(*s, HeldEffect::kFlanger);
  ASSERT_TRUE(SetSampleRate(*s, 48000));
  EXPECT_EQ(s->render.flangerLeft.length, 229);
  ASSERT_TRUE(EffectDown(*s, HeldEffect::kFlanger));
  EXPECT_EQ(s->render.flangerLeft.length, 114);  // 114.29
}

// Kits loaded at a rate and kits loaded at 44100 Hz then switched to it play alike: every kit
// and the metronome follow.
TEST(SampleRate, LoadedKitsFollowAsIfLoadedAtTheRate) {
  SilentHost host;
  const std::string sounds = std::string(TAMBORO_BUILD_DIR) + "/sounds/";
  auto load = [&](int rate) {
    auto s = std::make_unique<EngineState>();
    ApplyStartValues(*s);
    s->sampleRate = rate;
    s->soundsFolders = {sounds};
    LoadSample(*s, host, sounds + "metro.nome", kMetronomeSample);
    LoadKits(*s, host);
    return s;
  };
  auto switched = load(44100);
  ASSERT_GE(switched->kits->kitCount, 3);
  ASSERT_TRUE(SetSampleRate(*switched, 96000));
  const auto loaded = load(96000);
  int rates = 0;
  for (int entry = 0; entry <= kPadCount * switched->kits->kitCount; ++entry) {
    ASSERT_TRUE(switched->kits->sampleBank[entry].loaded) << entry;
    EXPECT_EQ(switched->kits->sampleBank[entry].ratio, loaded->kits->sampleBank[entry].ratio)
        << entry;
    rates += switched->kits->sampleBank[entry].fileRate != 44100;
  }
  EXPECT_GT(rates, 0) << "the shipped kits should not all be at 44100 Hz";
}

TEST(SampleRate, ARateOutsideTheRangeChangesNothing) {
  SilentHost host;
  for (int rate : {INT32_MIN, -48000, 0, 1, 7999, 192001, INT32_MAX}) {
    auto s = Beat(host);
    const int bar = s->render.barLength;
    EXPECT_FALSE(SetSampleRate(*s, rate)) << rate;
    EXPECT_EQ(s->sampleRate, 44100);
    EXPECT_EQ(s->render.barLength, bar);
    EXPECT_EQ(std::ssize(s->render.delayLeft.line), TDelay::kLineSize);
  }
}

}  // namespace
}  // namespace tamboro
