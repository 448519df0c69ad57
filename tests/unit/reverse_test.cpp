#include "effects/Reverse.h"

#include <gtest/gtest.h>

#include "render_fixture.h"

namespace tamboro {
namespace {

using testing::Left;
using testing::MakeEngine;
using testing::RenderInBlocks;
using testing::Right;
using testing::SetSample;

class Reverse : public ::testing::Test {
 protected:
  SilentHost host;
  std::unique_ptr<EngineState> s = MakeEngine(host);
};

TEST_F(Reverse, PrepareGivesTwoSilentBarsAndASixteenthAsShortest) {
  ReversePrepare(*s, 105856);
  const TReverse& rv = s->render.reverse;
  ASSERT_TRUE(rv.bufLeft && rv.bufRight);
  EXPECT_EQ(rv.capacity, 211712);
  EXPECT_EQ(rv.minStart, 6616);
  EXPECT_EQ(rv.pos, 0);
  EXPECT_TRUE(rv.recording);
  for (int i = 0; i < rv.capacity; i += 997) ASSERT_EQ(rv.bufLeft[i] | rv.bufRight[i], 0);
}

TEST_F(Reverse, WithoutBuffersTheSliceIsUnchanged) {
  int32_t left[3] = {1, 2, 3};
  int32_t right[3] = {4, 5, 6};
  bool active = true;
  ReverseProcess(*s, left, right, 3, active);
  EXPECT_EQ(left[2], 3);
  EXPECT_EQ(right[0], 4);
  EXPECT_TRUE(active);
  ReversePrepare(*s, 0);  // a bar of no frames gives no buffers either
  ReverseProcess(*s, left, right, 3, active);
  EXPECT_EQ(left[0], 1);
}

// Full buffers end the recording even while the key is held: playback starts at once from the
// last frame recorded; once it has ended the rest of the slice is the normal mix and the
// buffers are idle, kept for the next use (rendering frees nothing).
TEST_F(Reverse, FullBuffersPlayBackAtOnceThenTheMixReturns) {
  ReversePrepare(*s, 16);  // 32 frames
  std::vector<int32_t> left(80), right(80);
  for (int i = 0; i < 80; ++i) {
    left[i] = 100 + i;
    right[i] = -100 - i;
  }
  bool active = true;
  ReverseProcess(*s, left.data(), right.data(), 50, active);
  ReverseProcess(*s, left.data() + 50, right.data() + 50, 30, active);
  for (int i = 0; i < 80; ++i) {
    int want = 100 + i;
    if (i >= 32 && i < 64) want = 100 + (63 - i);
    ASSERT_EQ(left[i], want) << i;
    ASSERT_EQ(right[i], -want) << i;
  }
  EXPECT_FALSE(active);
  EXPECT_EQ(s->render.reverse.capacity, 0);
  EXPECT_TRUE(s->render.reverse.bufLeft && s->render.reverse.bufRight);
}

TEST_F(Reverse, ReleaseRaisesAShortRecordingToTheShortest) {
  ReversePrepare(*s, 1600);
  std::vector<int32_t> left(10, 5), right(10, 5);
  bool active = true;
  ReverseProcess(*s, left.data(), right.data(), 10, active);
  ReverseRelease(*s);
  EXPECT_FALSE(s->render.reverse.recording);
  EXPECT_EQ(s->render.reverse.pos, 100);
  s->render.reverse.pos = 150;
  ReverseRelease(*s);
  EXPECT_EQ(s->render.reverse.pos, 150);
}

// Flat groove at tempo 200: ticks of 414 frames, a sixteenth (minStart) of 3312 frames.
class ReverseInTheLoop : public Reverse {
 protected:
  void SetUp() override {
    s->song.tempo = 200;
    SelectGroove(*s, host, 1);
    ASSERT_EQ(s->render.tickLengths[0], 414);
    SetSample(*s, 1, testing::Ramp(20000));
    ResetTransport(*s, host);
    TriggerVoice(*s, 1, 1.0 / 0.7);
  }
  void Press() {
    ReversePrepare(*s, s->render.barLength);
    s->render.reverseArmed = true;
    s->render.reverseActive = false;
  }
  void Release() { s->render.reverseReleased = true; }
};

TEST_F(ReverseInTheLoop, PressedAndReleasedWithinASixteenthPlaysASixteenthOfSilence) {
  auto out = RenderInBlocks(*s, host, 1200);  // tick 2
  Press();
  Release();
  const auto rest = RenderInBlocks(*s, host, 12000);
  out.insert(out.end(), rest.begin(), rest.end());
  for (int j = 0; j < 13200; ++j) {
    const int want = (j >= 3312 && j < 2 * 3312) ? 0 : j + 1;
    ASSERT_EQ(Left(out, j), want) << j;
    ASSERT_EQ(Right(out, j), want) << j;
  }
  EXPECT_FALSE(s->render.reverseActive);
  EXPECT_EQ(s->render.reverse.capacity, 0);
}

// Buffers kept from an earlier reverse still hold its recording: a later one played back past
// its own recording (up to the shortest reverse) plays silence there, not the old sound, and
// arming it allocates nothing.
TEST_F(Reverse, AReverseOnKeptBuffersPlaysSilenceBeyondItsRecording) {
  ReversePrepare(*s, 1600);  // 3200 frames, shortest 100
  std::vector<int32_t> left(3300, 9), right(3300, 9);
  bool active = true;
  ReverseProcess(*s, left.data(), right.data(), 3300, active);  // records 3200, plays 100 back
  std::vector<int32_t> rest(3200, 0);
  ReverseProcess(*s, rest.data(), rest.data(), 3200, active);
  ASSERT_FALSE(active);
  const int32_t* kept = s->render.reverse.bufLeft.get();

  ASSERT_TRUE(ReverseArm(*s, 1600));
  EXPECT_EQ(s->render.reverse.bufLeft.get(), kept);
  std::vector<int32_t> l2(10, 5), r2(10, 5);
  active = true;
  ReverseProcess(*s, l2.data(), r2.data(), 10, active);
  ReverseRelease(*s);
  std::vector<int32_t> l3(100, 1), r3(100, 1);
  ReverseProcess(*s, l3.data(), r3.data(), 100, active);
  for (int i = 0; i < 100; ++i) {
    ASSERT_EQ(l3[i], i < 90 ? 0 : 5) << i;
    ASSERT_EQ(r3[i], i < 90 ? 0 : 5) << i;
  }
}

TEST_F(ReverseInTheLoop, HeldKeyRecordsFromTheNextSixteenthAndPlaysBackLastFrameFirst) {
  auto out = RenderInBlocks(*s, host, 1200);
  Press();                                   // recording starts at tick 8, frame 3312
  auto more = RenderInBlocks(*s, host, 6000);  // up to tick 17
  out.insert(out.end(), more.begin(), more.end());
  Release();  // takes effect at tick 24, frame 9936
  more = RenderInBlocks(*s, host, 12000);
  out.insert(out.end(), more.begin(), more.end());
  for (int j = 0; j < 19200; ++j) {
    int want = j + 1;
    if (j >= 9936 && j < 9936 + 6624) want = (9935 - (j - 9936)) + 1;
    ASSERT_EQ(Left(out, j), want) << j;
  }
}

TEST_F(ReverseInTheLoop, PressingAgainStopsTheRunningEffectAtOnce) {
  RenderInBlocks(*s, host, 1200);
  Press();
  Release();
  RenderInBlocks(*s, host, 4800);  // playing back silence now
  ASSERT_TRUE(s->render.reverseActive);
  Press();
  EXPECT_FALSE(s->render.reverseActive);
  EXPECT_TRUE(s->render.reverseArmed);
  const auto out = RenderInBlocks(*s, host, 400);
  EXPECT_EQ(Left(out, 0), 6001);
}

}  // namespace
}  // namespace tamboro
