// Every way the mixer reads a voice, against a plain frame-by-frame reading of the mixing rules
// worked out in 113-bit arithmetic: the copying read at step 1, the interpolating read on and off
// its fast exact grid, the metronome's always interpolating read, gains whose products land on
// halves, and slices that cut the voice anywhere.

#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "engine/Mixer.h"
#include "engine/Rounding.h"
#include "render_fixture.h"

namespace tamboro {
namespace {

using testing::ExactNearest;
using testing::Left;
using testing::MakeEngine;
using testing::Right;
using testing::SetSample;

struct ReadCase {
  bool stereo;
  int fileRate;
  double velocity;
  int slice;
  bool metronome;
  double start;  // read position the voice is moved to before mixing
  int frames;    // of the sample
};

// Samples rich in ties: multiples of 10 (whose products with 0.7 × 0.5 land on halves as
// doubles) next to odd neighbours (whose midpoints are exact halves), and random values.
std::vector<int16_t> TieRichSample(int values, uint32_t seed) {
  std::mt19937 random(seed);
  std::vector<int16_t> v(values);
  for (int i = 0; i < values; ++i) {
    const int kind = static_cast<int>(random() % 3);
    const int r = static_cast<int>(random() % 65536) - 32768;
    v[i] = static_cast<int16_t>(kind == 0 ? (r / 10) * 10 : kind == 1 ? r | 1 : r);
  }
  return v;
}

class VoiceReadRule : public ::testing::TestWithParam<ReadCase> {};

TEST_P(VoiceReadRule, MatchesTheExactFrameByFrameReading) {
  const ReadCase c = GetParam();
  SilentHost host;
  auto s = MakeEngine(host);
  const int channels = c.stereo ? 2 : 1;
  const std::vector<int16_t> data = TieRichSample(c.frames * channels, 99);
  const int entry = c.metronome ? kMetronomeSample : 5;
  SetSample(*s, entry, data, c.stereo, c.fileRate);
  TriggerVoice(*s, entry, c.velocity);
  ASSERT_TRUE(s->render.voices[0].active);
  s->render.voices[0].position = c.start;
  const double step = s->render.voices[0].step;
  const int last = c.frames - 1;
  const int total = std::min(6000, static_cast<int>((last - c.start) / step) + 50);

  std::vector<int16_t> out;
  for (int done = 0; done < total; done += c.slice) {
    MixSlice(*s, c.slice, 0);
    out.insert(out.end(), s->render.mixBuffer.begin(), s->render.mixBuffer.begin() + 2 * c.slice);
  }

  const double gain = (c.metronome ? 0.4 : 0.7) * c.velocity;
  const bool copy = !c.metronome && step == 1.0;
  double position = c.start;
  int j = 0;
  for (bool active = true; active && j < static_cast<int>(out.size()) / 2; ++j) {
    const int hi = static_cast<int>(std::ceil(position));
    const int lo = std::max(hi - 1, 0);
    const double f = position - std::floor(position);
    int64_t want[2];
    for (int ch = 0; ch < 2; ++ch) {
      const int k = c.stereo ? ch : 0;
      const int a = data[channels * lo + k];
      const int b = data[channels * hi + k];
      const int64_t value = copy ? b : ExactNearest(a, f, b - a);
      want[ch] =
          std::clamp<int64_t>(ExactNearest(0, static_cast<double>(value), gain), -32768, 32767);
    }
    position += step;
    active = !(position > last);
    ASSERT_EQ(Left(out, j), want[0]) << "frame " << j;
    ASSERT_EQ(Right(out, j), want[1]) << "frame " << j;
  }
  for (; j < static_cast<int>(out.size()) / 2; ++j) ASSERT_EQ(Left(out, j) | Right(out, j), 0);
  if (total < 6000) {
    EXPECT_FALSE(s->render.voices[0].active);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, VoiceReadRule,
    ::testing::Values(
        // Copying reads, at the live velocity whose gain 0.35 puts products on halves.
        ReadCase{false, 44100, 0.5, 1200, false, 0.0, 3001},
        ReadCase{true, 44100, 0.5, 7, false, 0.0, 3001},
        ReadCase{false, 44100, 1.0, 5, false, 0.0, 2},
        // Gains with few bits: exact ties of the product itself go to even.
        ReadCase{false, 44100, 0.25 / 0.7, 1000, false, 0.0, 3001},
        ReadCase{true, 22050, 0.5 / 0.7, 999, false, 0.0, 3001},
        // Interpolating reads on the exact grid, cut into slices of every parity.
        ReadCase{false, 22050, 0.5, 1200, false, 0.0, 3001},
        ReadCase{false, 22050, 0.35, 3, false, 0.0, 1501},
        ReadCase{true, 32000, 0.5, 1200, false, 0.0, 3001},
        ReadCase{true, 32000, 0.9, 1, false, 0.0, 801},
        ReadCase{false, 48000, 0.5, 4096, false, 0.0, 3001},
        ReadCase{true, 11025, 0.7, 333, false, 0.0, 1001},
        ReadCase{false, 96000, 0.5, 1000, false, 0.0, 9001},
        // Steps too long for the frames of eight to share one window: gathered one by one.
        ReadCase{true, 96000, 0.5, 999, false, 0.0, 9001},
        ReadCase{false, 192000, 0.7, 997, false, 0.0, 9001},
        ReadCase{false, 5, 0.5, 700, false, 0.0, 3},
        // A one-frame sample, read past its end only in the weight-zero lane.
        ReadCase{false, 22050, 0.5, 4, false, 0.0, 1}, ReadCase{true, 32000, 0.5, 4, false, 0.0, 1},
        // The metronome interpolates even at step 1.
        ReadCase{false, 44100, 0.5, 1200, true, 0.0, 3001},
        ReadCase{true, 44100, 0.75, 11, true, 0.0, 3001},
        ReadCase{false, 22050, 1.0, 1200, true, 0.0, 3001},
        // Steps too fine for the grid, read frame by frame.
        ReadCase{false, 3, 0.5, 1200, false, 0.0, 3}, ReadCase{true, 1, 0.5, 1200, false, 0.0, 2},
        // Far into long samples: still on the grid, and where its units would no longer be
        // exact doubles.
        ReadCase{true, 32000, 0.5, 1200, false, 217000.0, 220000},
        ReadCase{false, 5, 0.5, 1200, false, 65000.0, 65100},
        ReadCase{false, 9, 1.0, 1200, false, 131072.0, 131075}));

// Slices of no frames, as the clock makes between two ticks of the same frame, move no voice of
// any kind, fresh or sounding.
TEST(VoiceRead, EmptySliceMovesNoVoice) {
  SilentHost host;
  auto s = MakeEngine(host);
  SetSample(*s, 1, TieRichSample(100, 1), false, 22050);
  SetSample(*s, 2, TieRichSample(200, 2), true, 32000);
  SetSample(*s, 3, TieRichSample(100, 3), false, 44100);
  for (int pad = 1; pad <= 3; ++pad) TriggerVoice(*s, pad, 0.5);
  const auto fresh = s->render.voices;
  MixSlice(*s, 0, 0);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(s->render.voices[i].position, fresh[i].position) << i;
    EXPECT_TRUE(s->render.voices[i].active) << i;
  }
  MixSlice(*s, 5, 0);
  const auto sounding = s->render.voices;
  MixSlice(*s, 0, 0);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(s->render.voices[i].position, sounding[i].position) << i;
}

}  // namespace
}  // namespace tamboro
