#include "effects/Stutter.h"

#include <gtest/gtest.h>

#include "engine/Rounding.h"
#include "render_fixture.h"

namespace tamboro {
namespace {

using testing::Left;
using testing::MakeEngine;
using testing::Right;
using testing::SetSample;

struct StartCase {
  int frames;
  int size;
};

class StutterStartBounds : public ::testing::TestWithParam<StartCase> {};

TEST_P(StutterStartBounds, PieceLength) {
  SilentHost host;
  auto s = MakeEngine(host);
  s->render.stutter.captured = 99;
  s->render.stutter.playPos = 42;
  StutterStart(*s, GetParam().frames, 128);
  EXPECT_EQ(s->render.stutter.size, GetParam().size);
  EXPECT_EQ(s->render.stutter.captured, 0);
  EXPECT_EQ(s->render.stutter.playPos, 0);
}

INSTANTIATE_TEST_SUITE_P(Table, StutterStartBounds,
                         ::testing::Values(StartCase{105856, 827}, StartCase{1000, 16},
                                           StartCase{2000000, 8192}, StartCase{3000, 23},
                                           StartCase{2112, 16},  // 16.5 → 16
                                           StartCase{2240, 18},  // 17.5 → 18
                                           StartCase{1048576, 8192}, StartCase{1048575, 8192},
                                           StartCase{0, 16}, StartCase{-500, 16}));

TEST(Stutter, StartsWithAPieceOf128Frames) {
  TStutter st;
  EXPECT_EQ(st.size, 128);
}

TEST(Stutter, RestartGrabsAgainWithoutMovingTheRing) {
  SilentHost host;
  auto s = MakeEngine(host);
  StutterStart(*s, 1000, 128);
  s->render.stutter.captured = 16;
  s->render.stutter.playPos = 7;
  StutterRestart(*s);
  EXPECT_EQ(s->render.stutter.captured, 0);
  EXPECT_EQ(s->render.stutter.playPos, 7);
}

// What the grab makes of input v at ring position p of a piece of `size` frames.
int32_t Grabbed(int32_t v, int p, int size) {
  int32_t half = static_cast<int32_t>(NearestQuotient(v, 2));
  const int k = size - p;
  if (k < 16) half = static_cast<int32_t>(NearestQuotient(half, (16 - k) * 2));
  return half;
}

TEST(Stutter, GrabsAtHalfLevelFadingTowardTheEndThenRepeats) {
  SilentHost host;
  auto s = MakeEngine(host);
  StutterStart(*s, 3000, 128);  // 23 frames
  std::vector<int32_t> left(100), right(100);
  for (int i = 0; i < 100; ++i) {
    left[i] = 1001 + 2 * i;  // odd, so every half is a tie
    right[i] = -3000 - 31 * i;
  }
  const auto inLeft = left;
  const auto inRight = right;
  StutterProcess(*s, left.data(), right.data(), 40);
  StutterProcess(*s, left.data() + 40, right.data() + 40, 60);
  for (int i = 0; i < 100; ++i) {
    const int p = i % 23;
    ASSERT_EQ(left[i], Grabbed(inLeft[p], p, 23)) << i;
    ASSERT_EQ(right[i], Grabbed(inRight[p], p, 23)) << i;
  }
  EXPECT_EQ(left[0], 500);  // 500.5 → 500
  EXPECT_EQ(left[1], 502);  // 501.5 → 502
  EXPECT_EQ(left[8], 254);  // 1017 / 2 → 508, then / 2 at k = 15
  EXPECT_EQ(left[22], 17);  // 1045 / 2 → 522, then / 30 at k = 1
}

// A restart in the middle of the ring grabs from its first entry while the read position
// cycles on: the piece then plays back rotated, from where the read position stands.
TEST(Stutter, AGrabAfterARestartInTheMiddleFillsTheRingFromItsStart) {
  SilentHost host;
  auto s = MakeEngine(host);
  StutterStart(*s, 3000, 128);  // 23 frames
  constexpr int kSize = 23;
  constexpr int kRestartAt = 10;
  std::vector<int32_t> left(kRestartAt, 7), right(kRestartAt, 7);
  StutterProcess(*s, left.data(), right.data(), kRestartAt);
  StutterRestart(*s);
  left.assign(2 * kSize, 0);
  right.assign(2 * kSize, 0);
  for (int j = 0; j < kSize; ++j) {
    left[j] = 1001 + 2 * j;
    right[j] = -3000 - 31 * j;
  }
  const auto inLeft = left;
  const auto inRight = right;
  StutterProcess(*s, left.data(), right.data(), 2 * kSize);
  for (int m = 0; m < 2 * kSize; ++m) {
    // Grab j took input j at read position (10 + j) mod 23 and lies in ring entry j; output
    // frame m reads entry (10 + m) mod 23.
    const int entry = m < kSize ? m : (kRestartAt + m) % kSize;
    const int position = (kRestartAt + entry) % kSize;
    ASSERT_EQ(left[m], Grabbed(inLeft[entry], position, kSize)) << m;
    ASSERT_EQ(right[m], Grabbed(inRight[entry], position, kSize)) << m;
  }
  EXPECT_EQ(s->render.stutter.ringLeft[0], 83);    // 1001 / 2 → 500, / 6 at read position 10
  EXPECT_EQ(s->render.stutter.ringLeft[8], 23);    // 1017 / 2 → 508, / 22 at read position 18
  EXPECT_EQ(s->render.stutter.ringLeft[13], 514);  // 1027 / 2 → 514 at read position 0: no fade
  EXPECT_EQ(left[kSize], s->render.stutter.ringLeft[10]);
}

// At tempo 100 with the Flat groove the piece is one tick (827 frames): every four ticks the
// next tick is grabbed at half level and then repeated three times.
TEST(Stutter, EngineRepeatsOneTickEveryFourTicks) {
  SilentHost host;
  auto s = MakeEngine(host);
  const int frames = 3 * 3308;
  SetSample(*s, 1, testing::Ramp(frames + 10));
  ResetTransport(*s, host);
  TriggerVoice(*s, 1, 1.0 / 0.7);
  StutterStart(*s, s->render.barLength, 128);
  s->render.stutterOn = true;
  const auto out = testing::RenderInBlocks(*s, host, frames);
  for (int t = 0; t < frames; ++t) {
    const int cycleStart = t / 3308 * 3308;
    const int p = t % 827;
    const int32_t want = Grabbed(cycleStart + p + 1, p, 827);
    ASSERT_EQ(Left(out, t), want) << t;
    ASSERT_EQ(Right(out, t), want) << t;
  }
}

}  // namespace
}  // namespace tamboro
