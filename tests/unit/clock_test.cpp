/*
 * Drives the engine's tick clock and checks where it lands, which notes and clicks it plays and
 * which lamps it lights. A test typically places the transport with ResetTransport, or by writing
 * the tick and bar and calling StepTick, which plays the events of that tick without moving past
 * it. RenderBlock then mixes frames and steps the clock at every tick end it reaches. With the
 * engine as MakeEngine leaves it a tick lasts 827 frames, so a bufferSize of 827 makes one block
 * equal one tick. One-frame samples make a note a single non-zero frame that can be timed or
 * counted.
 */
#include "engine/Clock.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "render_fixture.h"

namespace tamboro {
namespace {

using testing::Left;
using testing::MakeEngine;
using testing::RenderInBlocks;
using testing::SetSample;

// The mix scales a voice by 0.7, so this velocity brings sample values out unchanged and lets the
// expected output be written as the input.
const double kUnity = 1.0 / 0.7;

class Clock : public ::testing::Test {
 protected:
  // Declared before the engine because members are initialised in this order and MakeEngine takes
  // the host.
  SilentHost host;
  std::unique_ptr<EngineState> s = MakeEngine(host);
};

// A long ramp played from frame 0 comes out whole: the slices of every block follow each
// other without a gap or an overlap, and the tick position tracks the frames rendered.
TEST_F(Clock, SlicesOfEveryBlockAddUpToTheBlock) {
  for (int size : {1200, 700, 827, 4096, 1654}) {
    s = MakeEngine(host);
    s->bufferSize = size;
    // Longer than the largest run, 7 blocks of 4096 or 28672 frames, so the ramp never ends and
    // any repeated or skipped frame shifts the values that follow.
    SetSample(*s, 1, testing::Ramp(30000));
    ResetTransport(*s, host);
    TriggerVoice(*s, 1, kUnity);
    int rendered = 0;
    for (int block = 0; block < 7; ++block) {
      RenderBlock(*s, host);
      for (int j = 0; j < size; ++j)
        ASSERT_EQ(s->render.mixBuffer[2 * j], rendered + j + 1) << size;
      rendered += size;
      // At tempo 100 a sixteenth is 6615 frames and a tick an eighth of it, 826.875, held as 827.
      // A bar is therefore 128 × 827 = 105856 frames. After one block of 1200, tick 1 has 454
      // frames left, so 827 + 373 gives 1200.
      const int intoTick = 827 - s->render.transport.tickFramesLeft;
      EXPECT_EQ(s->render.transport.tick * 827 + intoTick, rendered % 105856) << size;
    }
  }
}

// A block that ends exactly on a tick end plays the next tick's notes before it returns.
TEST_F(Clock, BlockEndingOnATickEndTriggersTheNextTick) {
  s->bufferSize = 827;
  SetSample(*s, 2, {5000, 6000});
  s->song.beatGrid[1][1] = 2;
  ResetTransport(*s, host);
  RenderBlock(*s, host);
  EXPECT_EQ(s->render.transport.tick, 1);
  EXPECT_EQ(s->render.transport.tickFramesLeft, 827);
  ASSERT_TRUE(s->render.voices[0].active);
  // The note is triggered at the very end of the block, so none of it has been mixed yet; its
  // first frame belongs to the next block, at 5000 × 0.7 = 3500.
  EXPECT_EQ(s->render.voices[0].position, 0.0);
  RenderBlock(*s, host);
  EXPECT_EQ(Left({s->render.mixBuffer.begin(), s->render.mixBuffer.end()}, 0), 3500);
}

struct VelocityCase {
  int groove;
  int tick;
  double velocity;
};

class GridVelocity : public ::testing::TestWithParam<VelocityCase> {};

// The grid cell holds the pad number, and its row plays no part in the velocity: only the groove
// and the tick vary between the cases.
TEST_P(GridVelocity, FromTheGroovesAccents) {
  SilentHost host;
  const VelocityCase c = GetParam();
  auto s = MakeEngine(host, c.groove);
  SetSample(*s, 3, {1});
  s->song.beatGrid[2][c.tick] = 3;
  s->render.transport.tick = c.tick;
  StepTick(*s, host);
  ASSERT_TRUE(s->render.voices[0].active);
  EXPECT_EQ(s->render.voices[0].sampleIndex, 3);
  EXPECT_EQ(s->render.voices[0].velocity, c.velocity);
}

INSTANTIATE_TEST_SUITE_P(Table, GridVelocity,
                         ::testing::Values(VelocityCase{0, 40, 0.6},   // Human, letter 5 'C'
                                           VelocityCase{0, 41, 0.35},  // between sixteenths
                                           VelocityCase{0, 0, 1.0},    // 'A'
                                           VelocityCase{0, 16, 0.8},   // 'B'
                                           VelocityCase{2, 8, 0.4},    // Funky 'D'
                                           VelocityCase{2, 3, 0.4},    // Funky off the grid
                                           VelocityCase{1, 127, 1.0},  // Flat
                                           VelocityCase{5, 4, 0.3}));  // Triphop off the grid

TEST_F(Clock, EveryRowOfTheColumnPlaysInRowOrder) {
  for (int pad = 1; pad <= 9; ++pad) SetSample(*s, pad, {1});
  s->song.barCount = 2;
  // Columns run on through the bars, 128 to a bar, so this is tick 16 of the second bar.
  const int column = 128 + 16;
  for (int row = 0; row < 9; ++row) s->song.beatGrid[row][column] = static_cast<uint8_t>(9 - row);
  s->song.beatGrid[4][column] = 0;  // not a pad: nothing
  s->render.transport.bar = 1;
  s->render.transport.tick = 16;
  StepTick(*s, host);
  // Row 0 holds pad 9 and row 8 pad 1. Pad 5 is absent because its row was emptied, and it leaves
  // no free voice between its neighbours.
  const int want[] = {9, 8, 7, 6, 4, 3, 2, 1};
  for (int i = 0; i < 8; ++i) EXPECT_EQ(s->render.voices[i].sampleIndex, want[i]) << i;
  EXPECT_FALSE(s->render.voices[8].active);
}

struct ClickCase {
  int groove;
  std::vector<int> ticks;
};

class MetronomeClicks : public ::testing::TestWithParam<ClickCase> {};

TEST_P(MetronomeClicks, OnEveryBeatLouderOnTheBar) {
  SilentHost host;
  auto s = MakeEngine(host, GetParam().groove);
  s->song.metronomeOn = true;
  s->song.barCount = 2;
  SetSample(*s, kMetronomeSample, {10000});
  ResetTransport(*s, host);
  const auto out = RenderInBlocks(*s, host, 2 * s->render.barLength);
  // Maps each frame of the bar to its tick by repeating the tick number for as many frames as the
  // tick lasts. Grooves with uneven ticks can then be checked by tick instead of by frame.
  std::vector<int> ticks;
  for (int t = 0; t < s->song.ticksPerBar; ++t)
    ticks.insert(ticks.end(), s->render.tickLengths[t], t);
  std::vector<std::pair<int, int>> heard;  // (tick within the bar, level)
  // The click sample is one frame long, so each click adds exactly one entry and a doubled or
  // missing click changes the list.
  for (int j = 0; j < 2 * s->render.barLength; ++j)
    if (Left(out, j) != 0) heard.emplace_back(ticks[j % s->render.barLength], Left(out, j));
  std::vector<std::pair<int, int>> want;
  for (int bar = 0; bar < 2; ++bar)
    for (int tick : GetParam().ticks) want.emplace_back(tick, tick == 0 ? 3000 : 1200);
  EXPECT_EQ(heard, want);
}

INSTANTIATE_TEST_SUITE_P(Grooves, MetronomeClicks,
                         ::testing::Values(ClickCase{1, {0, 32, 64, 96}},    // 4/4
                                           ClickCase{8, {0, 32, 64}},        // 3/4
                                           ClickCase{7, {0, 24, 48, 72}},    // 6/8
                                           ClickCase{9, {0, 32, 64, 96}}));  // 7/8

// Compared as a whole, so a lamp that is lit when it should be dark fails the test too.
struct Lamps {
  bool blue;
  bool green;
  bool yellow;
  bool operator==(const Lamps&) const = default;
};

Lamps LampsOf(const SilentHost& host) {
  return {host.IsLampVisible(BeatLamp::blue), host.IsLampVisible(BeatLamp::green),
          host.IsLampVisible(BeatLamp::yellow)};
}

// Each block of one tick moves the clock by exactly one tick.
TEST_F(Clock, LampsFollowTheBeatsAndGoOutElevenTicksLater) {
  s->bufferSize = 827;
  s->song.barCount = 2;
  ResetTransport(*s, host);
  // ResetTransport already plays tick 0, so its lamps are recorded before the first block; entry t
  // then shows the lamps at tick t.
  std::vector<Lamps> seen{LampsOf(host)};
  for (int t = 1; t < 256; ++t) {
    RenderBlock(*s, host);
    seen.push_back(LampsOf(host));
  }
  for (int t = 0; t < 256; ++t) {
    const int tick = t % 128;
    const bool lit = tick % 32 < 11;
    Lamps want{false, false, false};
    // Blue marks the beats inside a bar, green the start of the first bar and yellow the start of
    // the second. For example t = 138 is tick 10 of the second bar and still yellow, while t = 139
    // is dark.
    if (lit && tick >= 32) want.blue = true;
    if (lit && t == tick && tick < 32) want.green = true;
    if (lit && t != tick && tick < 32) want.yellow = true;
    ASSERT_EQ(seen[t], want) << "tick " << t;
  }
}

TEST_F(Clock, ExpiredCountdownPutsOutOnlyTheFirstLitLamp) {
  host.SetLampVisible(BeatLamp::green, true);
  host.SetLampVisible(BeatLamp::yellow, true);
  // Tick 5 is not on a beat, so StepTick lights nothing and only the countdown acts. It goes from
  // 1 to 0 to -1 and each step puts out one lamp, green before yellow.
  s->render.transport.tick = 5;
  s->render.ledCountdown = 1;
  StepTick(*s, host);
  EXPECT_EQ(LampsOf(host), (Lamps{false, false, true}));
  StepTick(*s, host);
  EXPECT_EQ(LampsOf(host), (Lamps{false, false, false}));
  EXPECT_EQ(s->render.ledCountdown, -1);
}

TEST_F(Clock, BarStartsSetTheEraseFlagUnlessANoteWasCarriedOver) {
  s->bufferSize = 827;
  s->song.barCount = 3;
  s->render.transport.tick = 127;
  StepTick(*s, host);
  RenderBlock(*s, host);
  EXPECT_EQ(s->render.transport.bar, 1);
  EXPECT_TRUE(s->render.barErasePending);
  s->render.transport.tick = 127;
  StepTick(*s, host);
  // Set after StepTick and before the block that crosses into the next bar. That bar start uses
  // the flag up: it clears it and leaves no erase pending, so the carried note affects one bar
  // only.
  s->render.noteCarriedOver = true;
  RenderBlock(*s, host);
  EXPECT_EQ(s->render.transport.bar, 2);
  EXPECT_FALSE(s->render.barErasePending);
  EXPECT_FALSE(s->render.noteCarriedOver);
}

TEST_F(Clock, FewerBarsLetTheCurrentBarFinishThenWrap) {
  s->bufferSize = 827;
  s->song.barCount = 4;
  s->render.transport.bar = 3;
  s->render.transport.tick = 120;
  StepTick(*s, host);
  // The bar count matters only when a bar ends. Seven blocks take tick 120 to 127 still in bar 3,
  // and the eighth wraps to bar 0 instead of jumping there early.
  s->song.barCount = 2;
  for (int i = 0; i < 7; ++i) RenderBlock(*s, host);
  EXPECT_EQ(s->render.transport.bar, 3);
  EXPECT_EQ(s->render.transport.tick, 127);
  RenderBlock(*s, host);
  EXPECT_EQ(s->render.transport.bar, 0);
  EXPECT_EQ(s->render.transport.tick, 0);
}

TEST_F(Clock, TickBeyondAShorterGrooveWrapsAtItsEnd) {
  s->bufferSize = 827;
  s->render.transport.tick = 110;
  StepTick(*s, host);
  SelectGroove(*s, host, 8);  // 96 ticks
  // Selecting a groove leaves the tick alone, so it can lie past the new end. The wrap has to
  // catch any tick at or beyond 96, since counting on from 110 would never meet 96 exactly.
  EXPECT_EQ(s->render.transport.tick, 110);
  RenderBlock(*s, host);
  EXPECT_EQ(s->render.transport.tick, 0);
  EXPECT_EQ(s->render.transport.bar, 0);
}

// The tick lengths are never built here, so no tick could use up the block's frames. The buffer
// and the counters start at non-zero values to show that silence is written and the clock is left
// alone.
TEST_F(Clock, WithoutTickLengthsTheBlockIsSilentAndNothingMoves) {
  auto fresh = std::make_unique<EngineState>();
  ApplyStartValues(*fresh);
  BuildGrooveTable(*fresh);
  fresh->render.mixBuffer.fill(99);
  fresh->render.transport.tick = 3;
  fresh->render.transport.bar = 1;
  fresh->render.ledCountdown = 4;
  RenderBlock(*fresh, host);
  for (int i = 0; i < 2 * BlockFrames(*fresh); ++i) ASSERT_EQ(fresh->render.mixBuffer[i], 0) << i;
  EXPECT_EQ(fresh->render.transport.tick, 3);
  EXPECT_EQ(fresh->render.transport.bar, 1);
  EXPECT_EQ(fresh->render.transport.tickFramesLeft, 0);
  EXPECT_EQ(fresh->render.ledCountdown, 4);
}

// Ticks of 0 frames (at extreme tempi) are passed through at once, their notes still played.
TEST_F(Clock, TicksOfNoFramesArePassedThroughWithTheirNotes) {
  s->song.tempo = 165375;  // four frames a sixteenth: Funky gives 1-frame and 0-frame ticks
  SelectGroove(*s, host, 2);
  ASSERT_EQ(s->render.tickLengths[0], 1);
  ASSERT_EQ(s->render.tickLengths[8], 0);
  ASSERT_EQ(s->render.barLength, 64);
  SetSample(*s, 4, {1000});
  // Tick 9 directly follows tick 8, which lasts no frames, so its note is reached only by passing
  // through an empty tick.
  s->song.beatGrid[3][9] = 4;
  ResetTransport(*s, host);
  RenderBlock(*s, host);
  const auto out = std::vector<int16_t>(s->render.mixBuffer.begin(), s->render.mixBuffer.end());
  int hits = 0;
  // The 18 whole bars of 64 frames take 1152 frames and give 18 hits; the remaining 48 frames pass
  // tick 9 once more.
  for (int j = 0; j < s->bufferSize; ++j) hits += Left(out, j) != 0;
  // 1200 frames are 18 bars and 48 ticks of 1 frame: the note of tick 9 sounds once a bar.
  EXPECT_EQ(hits, 19);
}

TEST_F(Clock, ResetPutsTheLoopBackAndSilencesTheDelays) {
  SetSample(*s, 1, std::vector<int16_t>(5000, 100));
  // Everything the reset must clear is given a non-zero value first, so a step left out of
  // ResetTransport shows up.
  s->render.transport.tick = 77;
  s->render.transport.bar = 2;
  s->render.mixBuffer.fill(5);
  std::fill(s->render.delayLeft.line.begin(), s->render.delayLeft.line.end(), 9);
  std::fill(s->render.delayRight.line.begin(), s->render.delayRight.line.end(), 9);
  TriggerVoice(*s, 1, 1.0);
  ResetTransport(*s, host);
  EXPECT_EQ(s->render.transport.tick, 0);
  EXPECT_EQ(s->render.transport.bar, 0);
  EXPECT_EQ(s->render.transport.tickFramesLeft, 827);
  EXPECT_TRUE(host.IsLampVisible(BeatLamp::green));
  for (int16_t v : s->render.mixBuffer) ASSERT_EQ(v, 0);
  for (int32_t v : s->render.delayLeft.line) ASSERT_EQ(v, 0);
  for (int32_t v : s->render.delayRight.line) ASSERT_EQ(v, 0);
  EXPECT_TRUE(s->render.voices[0].active);  // voices keep sounding
}

TEST_F(Clock, EffectEventsFallOnTheirTicks) {
  StutterStart(*s, s->render.barLength, 128);
  s->render.stutterOn = true;
  for (int tick : {4, 5, 8}) {
    // A stutter slice restarts every 4 ticks, which sets the captured count back to 0; on tick 5
    // the 500 has to survive.
    s->render.stutter.captured = 500;
    s->render.transport.tick = tick;
    StepTick(*s, host);
    EXPECT_EQ(s->render.stutter.captured, tick % 4 == 0 ? 0 : 500) << tick;
  }
  ReversePrepare(*s, s->render.barLength);
  s->render.reverseArmed = true;
  s->render.reverseReleased = true;
  // An armed reverse waits for a sixteenth, a multiple of 8 ticks. Tick 12 would pass a test for
  // multiples of 4 and so tells the two grids apart. At tick 16 recording stops, playback starts
  // from minStart and the armed and released flags are cleared.
  for (int tick : {4, 12, 16}) {
    s->render.transport.tick = tick;
    StepTick(*s, host);
    const bool sixteenth = tick % 8 == 0;
    EXPECT_EQ(s->render.reverseActive, sixteenth) << tick;
    EXPECT_EQ(s->render.reverseArmed, !sixteenth) << tick;
    EXPECT_EQ(s->render.reverseReleased, !sixteenth) << tick;
    EXPECT_EQ(s->render.reverse.recording, !sixteenth) << tick;
    if (sixteenth) break;
  }
  EXPECT_EQ(s->render.reverse.pos, s->render.reverse.minStart);
}

}  // namespace
}  // namespace tamboro
