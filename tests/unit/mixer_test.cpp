/*
 * Plays short made-up samples through the mixer and compares the 16-bit output, frame by frame,
 * with values worked out by hand or by exact arithmetic. A test builds an engine on a silent host,
 * fills a sample bank entry, triggers a pad and then mixes, in that order, because a hit on an
 * empty entry starts no voice. What is checked is how long a voice sounds, how it is interpolated
 * and rounded, how voices share the pool, and where clipping and the effects come in. The closing
 * tests cover the choice of instruction set and the metronome's path around the effects.
 */
#include "engine/Mixer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "engine/InstructionSet.h"
#include "render_fixture.h"

namespace tamboro {
namespace {

using testing::ExactNearest;
using testing::Left;
using testing::MakeEngine;
using testing::MixFrames;
using testing::Ramp;
using testing::Right;
using testing::SetSample;

// The velocity at which the voice gain 0.7 × velocity passes small values unchanged.
const double kUnity = 1.0 / 0.7;

class Mixer : public ::testing::Test {
 protected:
  // Must stay above the engine: members are built in declaration order, and MakeEngine takes the
  // host.
  SilentHost host;
  std::unique_ptr<EngineState> s = MakeEngine(host);
};

TEST_F(Mixer, MonoSampleSoundsForExactlyItsFrames) {
  const int F = 300;
  SetSample(*s, 1, Ramp(F, 1000));
  TriggerVoice(*s, 1, 1.0);
  const auto out = MixFrames(*s, 1000);
  for (int j = 0; j < F; ++j) {
    const int64_t want = ExactNearest(0, 1000 + j, 0.7 * 1.0);
    ASSERT_EQ(Left(out, j), want) << j;
    ASSERT_EQ(Right(out, j), want) << j;
  }
  EXPECT_EQ(Left(out, F - 1), ExactNearest(0, 1000 + F - 1, 0.7));
  // The bitwise OR is 0 only when both sides are 0, so one comparison covers the pair.
  for (int j = F; j < 1000; ++j) ASSERT_EQ(Left(out, j) | Right(out, j), 0) << j;
  EXPECT_FALSE(s->render.voices[0].active);
}

// The sides get different slopes and signs, so swapped or mixed channels would show: frame 0 is
// 100 on the left and -7 on the right.
TEST_F(Mixer, StereoSampleSoundsForExactlyItsFramesOnBothSides) {
  const int F = 250;
  std::vector<int16_t> data;
  for (int i = 0; i < F; ++i) {
    data.push_back(static_cast<int16_t>(100 + i));
    data.push_back(static_cast<int16_t>(-3 * i - 7));
  }
  SetSample(*s, 2, data, true);
  TriggerVoice(*s, 2, kUnity);
  const auto out = MixFrames(*s, 600);
  for (int j = 0; j < F; ++j) {
    ASSERT_EQ(Left(out, j), 100 + j) << j;
    ASSERT_EQ(Right(out, j), -3 * j - 7) << j;
  }
  for (int j = F; j < 600; ++j) ASSERT_EQ(Left(out, j) | Right(out, j), 0) << j;
}

// The step is 0.5, so 4 frames give 2 × 4 - 1 = 7 outputs, ending on position 3. A whole position
// yields the frame before it, which is why 100 comes twice and 403 is heard only as part of 352.
// Halves round to the even neighbour: 150.5 to 150, 351.5 to 352.
TEST_F(Mixer, HalfRateSampleIsInterpolatedOverTwiceItsFramesLessOne) {
  SetSample(*s, 3, {100, 201, 300, 403}, false, 22050);
  TriggerVoice(*s, 3, 1.0);
  const auto out = MixFrames(*s, 20);
  // Read at positions 0, 0.5, 1, … 3: 100, 150.5→150, 100, 250.5→250, 201, 351.5→352, 300,
  // each then times 0.7.
  const int16_t want[] = {70, 105, 70, 175, 141, 246, 210};
  for (int j = 0; j < 7; ++j) {
    EXPECT_EQ(Left(out, j), want[j]) << j;
    EXPECT_EQ(Right(out, j), want[j]) << j;
  }
  for (int j = 7; j < 20; ++j) EXPECT_EQ(Left(out, j), 0) << j;
}

TEST_F(Mixer, HalfRateStereoInterpolatesEachSide) {
  SetSample(*s, 3, {0, 1000, 10, -1000, 21, 0}, true, 22050);
  TriggerVoice(*s, 3, kUnity);
  const auto out = MixFrames(*s, 8);
  const int16_t wantLeft[] = {0, 5, 0, 16, 10, 0};  // 5 and 15.5→16 between frames
  const int16_t wantRight[] = {1000, 0, 1000, -500, -1000, 0};
  for (int j = 0; j < 6; ++j) {
    EXPECT_EQ(Left(out, j), wantLeft[j]) << j;
    EXPECT_EQ(Right(out, j), wantRight[j]) << j;
  }
}

// Even at step 1 the metronome differs from a pad voice, which reads the frame at its position.
// Outputs 0 and 1 both give frame 0, and output 49 gives frame 48, so the last frame is not heard
// although the voice still lasts 50 outputs.
TEST_F(Mixer, MetronomeReadsTheFrameBeforeEachWholePosition) {
  const int F = 50;
  SetSample(*s, kMetronomeSample, Ramp(F, 0));
  // The metronome gain is 0.4 × velocity: 0.4 × 2.5 passes small values unchanged.
  TriggerVoice(*s, 0, 2.5);
  const auto out = MixFrames(*s, 100);
  EXPECT_EQ(Left(out, 0), 0);
  EXPECT_EQ(Left(out, 1), 0);
  for (int j = 2; j < F; ++j) ASSERT_EQ(Left(out, j), j - 1) << j;
  for (int j = F; j < 100; ++j) ASSERT_EQ(Left(out, j), 0) << j;
}

// The mixed value before the overdrive and the expected output after it; at unity gain a one-frame
// sample is itself the sum.
struct OverdriveCase {
  int sum;
  int out;
};

class Overdrive : public ::testing::TestWithParam<OverdriveCase> {};

TEST_P(Overdrive, DrivesClipsAndDividesTowardZero) {
  SilentHost host;
  auto s = MakeEngine(host);
  s->song.overdriveOn = true;
  SetSample(*s, 1, {static_cast<int16_t>(GetParam().sum)});
  TriggerVoice(*s, 1, kUnity);
  const auto out = MixFrames(*s, 1);
  EXPECT_EQ(Left(out, 0), GetParam().out);
  EXPECT_EQ(Right(out, 0), GetParam().out);
}

// Below the limit the result is 2.5 times the sum with the fraction dropped: 2184 gives 5460, and
// 1 and -1 give 2 and -2. From 2185, where 2.5 times would be 5462, it is held at 5461, and
// likewise at -5461 on the negative side.
INSTANTIATE_TEST_SUITE_P(Sums, Overdrive,
                         ::testing::Values(OverdriveCase{1000, 2500}, OverdriveCase{-1000, -2500},
                                           OverdriveCase{3000, 5461}, OverdriveCase{-3000, -5461},
                                           OverdriveCase{2185, 5461}, OverdriveCase{2184, 5460},
                                           OverdriveCase{1, 2}, OverdriveCase{-1, -2},
                                           OverdriveCase{0, 0}));

TEST_F(Mixer, TwoFullScaleHitsClipTo16Bits) {
  SetSample(*s, 1, {32767, -32768, 30000});
  TriggerVoice(*s, 1, 1.0);
  TriggerVoice(*s, 1, 1.0);
  const auto out = MixFrames(*s, 3);
  // 32767 × 0.7 rounds to 22937, so the sum is 45874; only the 16-bit output is limited.
  EXPECT_EQ(s->render.mixLeft[0], 2 * 22937);  // the sum itself is not clipped
  EXPECT_EQ(Left(out, 0), 32767);
  EXPECT_EQ(Left(out, 1), -32768);
  EXPECT_EQ(Left(out, 2), 32767);  // 2 × 21000
}

// The samples are long enough that no voice ends and frees a slot. Each voice adds 1, so the
// output equals the voice count; had the extra hit taken a slot, its 7000 would stand out.
TEST_F(Mixer, HitBeyondTheVoicePoolIsDropped) {
  SetSample(*s, 1, std::vector<int16_t>(100000, 1));
  SetSample(*s, 2, std::vector<int16_t>(100000, 10000));
  for (int i = 0; i < kVoiceCount; ++i) TriggerVoice(*s, 1, kUnity);
  TriggerVoice(*s, 2, 1.0);
  for (const TVoice& v : s->render.voices) ASSERT_EQ(v.sampleIndex, 1);
  const auto out = MixFrames(*s, 10);
  for (int j = 0; j < 10; ++j) ASSERT_EQ(Left(out, j), kVoiceCount) << j;
}

// Pad 4 of kit 2 uses entry 2 × 9 + 4 = 22. Slot 0 is marked busy by hand, so the hit has to land
// in slot 1.
TEST_F(Mixer, VoiceTakesTheSelectedKitsEntryAndTheLowestFreeSlot) {
  SetSample(*s, 22, {1, 2, 3});
  SetSample(*s, 4, {1, 2, 3});
  s->song.kitIndex = 2;
  s->render.voices[0].active = true;
  s->render.voices[0].sampleIndex = 4;
  TriggerVoice(*s, 4, 0.8);
  const TVoice& v = s->render.voices[1];
  EXPECT_TRUE(v.active);
  EXPECT_EQ(v.sampleIndex, 22);
  EXPECT_EQ(v.position, 0.0);
  EXPECT_EQ(v.step, 1.0);
  EXPECT_EQ(v.velocity, 0.8);
  // Changing the kit later leaves the sounding voice on its entry.
  s->song.kitIndex = 0;
  EXPECT_EQ(s->render.voices[1].sampleIndex, 22);
}

TEST_F(Mixer, DisabledPadEmptyEntryOrBadPadStartsNothing) {
  SetSample(*s, 5, {1, 2, 3});
  // Pads count from 1 but this array from 0, so index 4 is pad 5.
  s->song.padEnabled[4] = false;
  TriggerVoice(*s, 5, 1.0);
  TriggerVoice(*s, 6, 1.0);  // entry 6 holds no data
  TriggerVoice(*s, 0, 1.0);  // nor does the metronome entry
  TriggerVoice(*s, 10, 1.0);
  TriggerVoice(*s, -1, 1.0);
  s->song.kitIndex = 10;  // beyond the bank
  // Pad 5 is enabled again and has data in kit 0, so the kit index alone must stop this hit.
  s->song.padEnabled[4] = true;
  TriggerVoice(*s, 5, 1.0);
  for (const TVoice& v : s->render.voices) ASSERT_FALSE(v.active);
}

TEST_F(Mixer, MetronomeIsNotDisabledWithThePads) {
  SetSample(*s, kMetronomeSample, {1, 2, 3});
  s->song.padEnabled.fill(false);
  TriggerVoice(*s, 0, 0.3);
  EXPECT_TRUE(s->render.voices[0].active);
}

// 0.7 × 0.5 is a double a little below 0.35: 10 × gain is 3.4999… and must round to 3.
TEST_F(Mixer, GainProductRoundsTheExactValue) {
  SetSample(*s, 1, {10, -10, 30, 50, 70});
  TriggerVoice(*s, 1, 0.5);
  const auto out = MixFrames(*s, 5);
  // With a gain of exactly 0.35 the products would be halves, and 3.5 and 17.5 would round to the
  // even 4 and 18. The true gain is slightly smaller, so 3 and 17 are right; rounding the product
  // to a double first could lose that difference.
  const int16_t want[] = {3, -3, 10, 17, 24};
  for (int j = 0; j < 5; ++j) {
    EXPECT_EQ(Left(out, j), want[j]) << j;
    EXPECT_EQ(Left(out, j), ExactNearest(0, s->kits->sampleBank[1].data[j], 0.7 * 0.5)) << j;
  }
}

// The voice stands at position 500 when its entry shrinks to 100 frames. It must end without
// reading there, since that position is past the new data.
TEST_F(Mixer, SampleReplacedUnderAVoiceEndsItSilently) {
  SetSample(*s, 1, Ramp(1000));
  TriggerVoice(*s, 1, kUnity);
  MixFrames(*s, 500);
  SetSample(*s, 1, Ramp(100));
  const auto out = MixFrames(*s, 10);
  for (int j = 0; j < 10; ++j) EXPECT_EQ(Left(out, j), 0);
  EXPECT_FALSE(s->render.voices[0].active);
}

// Every kind of voice against a plain frame-by-frame reading of the mixing rules, worked out in
// 113-bit arithmetic, for slices of many lengths.
struct ReadCase {
  bool stereo;
  int fileRate;
  // Frames per MixSlice call. Short slices cut a voice many times, so its position must carry over
  // exactly from one call to the next.
  int slice;
};

class VoiceRead : public ::testing::TestWithParam<ReadCase> {};

TEST_P(VoiceRead, MatchesTheFrameByFrameRule) {
  const ReadCase c = GetParam();
  SilentHost host;
  auto s = MakeEngine(host);
  const int frames = 701;
  std::vector<int16_t> data;
  // A fixed seed gives the same noise on every run, and the upper 16 bits cover the whole sample
  // range; the unsigned arithmetic wraps by definition.
  uint32_t seed = 12345;
  for (int i = 0; i < frames * (c.stereo ? 2 : 1); ++i) {
    seed = seed * 1664525u + 1013904223u;
    data.push_back(static_cast<int16_t>(seed >> 16));
  }
  SetSample(*s, 7, data, c.stereo, c.fileRate);
  const double velocity = 0.6;
  TriggerVoice(*s, 7, velocity);

  std::vector<int16_t> out;
  // At least 3000 frames are mixed, enough for the longest voice: at 11025 the step is 0.25, and
  // 701 frames take 700 / 0.25 + 1 = 2801 outputs. The buffer is copied after each slice, two
  // values per frame.
  for (int done = 0; done < 3000; done += c.slice) {
    MixSlice(*s, c.slice, 0);
    out.insert(out.end(), s->render.mixBuffer.begin(), s->render.mixBuffer.begin() + 2 * c.slice);
  }

  const double step = s->kits->sampleBank[7].ratio;
  const double gain = 0.7 * velocity;
  const int last = frames - 1;
  const int channels = c.stereo ? 2 : 1;
  double position = 0.0;
  int j = 0;
  for (bool active = true; active; ++j) {
    // Interpolation runs from the frame before the rounded-up position. At 1.5 that is halfway
    // from frame 1 to frame 2; at exactly 2 the fraction is 0, so frame 1 is read. The maximum
    // keeps position 0 from reading frame -1.
    const int hi = static_cast<int>(std::ceil(position));
    const int lo = std::max(hi - 1, 0);
    const double f = position - std::floor(position);
    int64_t value[2];
    for (int ch = 0; ch < 2; ++ch) {
      const int k = c.stereo ? ch : 0;
      const int a = data[channels * lo + k];
      const int b = data[channels * hi + k];
      // At step 1 the frame at the position is taken as it is; otherwise the interpolated value is
      // rounded here, before the gain is applied and rounded in turn.
      value[ch] = step == 1.0 ? b : ExactNearest(a, f, b - a);
    }
    // The step is added up rather than multiplied by the output number, because the two can round
    // differently for steps such as 32000 / 44100. A position equal to the last frame still
    // sounds; only one beyond it ends the voice.
    position += step;
    active = !(position > last);
    ASSERT_EQ(Left(out, j), std::clamp<int64_t>(ExactNearest(0, value[0], gain), -32768, 32767))
        << j;
    ASSERT_EQ(Right(out, j), std::clamp<int64_t>(ExactNearest(0, value[1], gain), -32768, 32767))
        << j;
  }
  for (; j < static_cast<int>(out.size()) / 2; ++j) ASSERT_EQ(Left(out, j) | Right(out, j), 0);
}

INSTANTIATE_TEST_SUITE_P(Kinds, VoiceRead,
                         ::testing::Values(ReadCase{false, 44100, 1000}, ReadCase{false, 44100, 3},
                                           ReadCase{true, 44100, 1000}, ReadCase{true, 44100, 7},
                                           ReadCase{false, 22050, 1000}, ReadCase{false, 32000, 1},
                                           ReadCase{false, 32000, 999}, ReadCase{true, 32000, 2},
                                           ReadCase{true, 48000, 1000}, ReadCase{false, 48000, 5},
                                           ReadCase{true, 11025, 333},
                                           ReadCase{false, 96000, 1000}));

// The tests run again under TAMBORO_SIMD=sse2, avx2, fma and avx512: each must get the version it names
// where the CPU has it, and the best the CPU has when nothing is named.
TEST(InstructionSet, NamedVersionIsTheOneInUse) {
  const char* wanted = std::getenv("TAMBORO_SIMD");
  InstructionSet best = InstructionSet::baseline;
  for (InstructionSet set : kInstructionSets) {
    // Ends as the last set the CPU can run, so kInstructionSets has to be ordered from least to
    // most capable.
    if (CanRun(set)) best = set;
    if (!wanted || std::strcmp(wanted, NameOf(set)) != 0) continue;
    if (!CanRun(set)) GTEST_SKIP() << wanted << " cannot run on this machine";
    EXPECT_EQ(ActiveInstructionSet(), set);
    return;
  }
  // Reached with a name set only when no entry of the list matched it.
  if (wanted) GTEST_SKIP() << wanted << " is not a version of this build";
  EXPECT_EQ(ActiveInstructionSet(), best);
}

enum class Effect { overdrive, stutter, flanger, reverse, delay, all };

class MetronomeAfterTheChain : public ::testing::TestWithParam<Effect> {};

// Only the metronome sounds, so the effects have nothing else to work on and the output with them
// must equal the dry one exactly. Each render builds its own engine, so no effect state carries
// over.
TEST_P(MetronomeAfterTheChain, PassesUntouched) {
  const int frames = 40000;  // longer than the left echo
  auto render = [&](bool effectsOn) {
    SilentHost host;
    auto s = MakeEngine(host);
    SetSample(*s, kMetronomeSample, Ramp(3000, -1500));
    if (effectsOn) {
      const Effect e = GetParam();
      const bool all = e == Effect::all;
      s->song.overdriveOn = all || e == Effect::overdrive;
      // Stutter, flanger and reverse are prepared before their flags are raised; overdrive and
      // delay need just their song switch here.
      if (all || e == Effect::stutter) {
        StutterStart(*s, s->render.barLength, 128);
        s->render.stutterOn = true;
      }
      if (all || e == Effect::flanger) {
        s->render.flangerLeft.Setup(70, 31, 0.79, s->sampleRate);
        s->render.flangerRight.Setup(70, 32, 0.79, s->sampleRate);
        s->render.flangerOn = true;
      }
      if (all || e == Effect::reverse) {
        ReversePrepare(*s, s->render.barLength);
        s->render.reverseActive = true;
      }
      s->song.delayOn = all || e == Effect::delay;
    }
    TriggerVoice(*s, 0, 1.0);
    return MixFrames(*s, frames);
  };
  const auto dry = render(false);
  // Guards against two silent renders passing as equal: output 100 reads frame 99, -1401, which at
  // gain 0.4 is about -560.
  ASSERT_NE(Left(dry, 100), 0);
  EXPECT_EQ(render(true), dry);
}

INSTANTIATE_TEST_SUITE_P(Effects, MetronomeAfterTheChain,
                         ::testing::Values(Effect::overdrive, Effect::stutter, Effect::flanger,
                                           Effect::reverse, Effect::delay, Effect::all));

}  // namespace
}  // namespace tamboro
