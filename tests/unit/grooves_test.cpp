/*
 * Checks how a groove and a tempo become tick lengths, a bar length and delay times. The timing
 * tests write a tempo or delay mode into the song, then call SelectGroove or ComputeTickLengths,
 * which carries the change into the render state where the results are read. Other tests compare
 * the groove table with literal rows and make sure that an unusable index or tempo leaves the
 * earlier state standing.
 */
#include "engine/Grooves.h"

#include <gtest/gtest.h>

#include <numeric>

#include "render_fixture.h"

namespace tamboro {
namespace {

class CountingHost : public SilentHost {
 public:
  void RefreshDisplay(bool labels, bool pads) override {
    ++refreshes;
    lastLabels = labels;
    lastPads = pads;
  }
  int refreshes = 0;
  // Both flags start as the opposite of what a groove selection should pass, so a refresh that
  // never comes fails the checks on them too.
  bool lastLabels = false;
  bool lastPads = true;
};

struct TimingCase {
  int tempo;
  int groove;
  int even;
  int odd;
  int barLength;
};

class GrooveTiming : public ::testing::TestWithParam<TimingCase> {};

TEST_P(GrooveTiming, TickLengthsAndBarLength) {
  const TimingCase c = GetParam();
  SilentHost host;
  auto s = testing::MakeEngine(host);
  // The tempo has to be set first: selecting the groove is what computes the lengths here, with no
  // separate call to ComputeTickLengths.
  s->song.tempo = c.tempo;
  SelectGroove(*s, host, c.groove);
  // Lengths alternate in groups of eight ticks, and all 128 entries are checked even where the bar
  // has only 96 or 112.
  for (int k = 0; k < 16; ++k)
    for (int t = 0; t < 8; ++t)
      ASSERT_EQ(s->render.tickLengths[8 * k + t], k % 2 == 0 ? c.even : c.odd)
          << "tick " << 8 * k + t;
  EXPECT_EQ(s->render.barLength, c.barLength);
}

// The numbers follow 2646000 / tempo / 32, stretched or shrunk by the groove's shift in percent
// and rounded. At tempo 100 that is 826.875; Human's shift of 5 gives 868.2 and 785.5, so 868 and
// 786. The bar sums the rounded ticks: 64 × 868 + 64 × 786 = 105856, while Fusion 7/8 has 112
// ticks, 56 of each length, giving 92624.
INSTANTIATE_TEST_SUITE_P(WorkedValues, GrooveTiming,
                         ::testing::Values(TimingCase{100, 0, 868, 786, 105856},   // Human
                                           TimingCase{100, 1, 827, 827, 105856},   // Flat
                                           TimingCase{100, 2, 959, 695, 105856},   // Funky
                                           TimingCase{100, 7, 843, 810, 79344},    // 6/8
                                           TimingCase{100, 8, 827, 827, 79392},    // 3/4
                                           TimingCase{100, 9, 868, 786, 92624},    // Fusion 7/8
                                           TimingCase{120, 3, 737, 641, 88192},    // Hiphop
                                           TimingCase{500, 1, 165, 165, 21120},    // Flat
                                           TimingCase{500, 2, 192, 139, 21184}));  // Funky

TEST(Grooves, TableRows) {
  SilentHost host;
  auto s = testing::MakeEngine(host);
  const char* names[] = {"Human",   "Flat", "Funky", "Hiphop", "Tribal",
                         "Triphop", "D&&B", "6/8",   "3/4",    "Fusion 7/8"};
  const double offGrid[] = {0.35, 1.0, 0.4, 0.4, 0.35, 0.3, 0.3, 0.4, 0.4, 0.3};
  const int shifts[] = {5, 0, 16, 7, 3, 10, 0, 2, 0, 5};
  const int ticksPerBar[] = {128, 128, 128, 128, 128, 128, 128, 96, 96, 112};
  const int ticksPerBeat[] = {32, 32, 32, 32, 32, 32, 32, 24, 32, 32};
  for (int i = 0; i < kGrooveCount; ++i) {
    const TGroove& g = s->grooves[i];
    EXPECT_EQ(g.name, names[i]);
    EXPECT_EQ(g.offGridLevel, offGrid[i]) << i;
    EXPECT_EQ(g.shift, shifts[i]) << i;
    EXPECT_EQ(g.ticksPerBar, ticksPerBar[i]) << i;
    EXPECT_EQ(g.ticksPerBeat, ticksPerBeat[i]) << i;
    // Sixteen letters are required of every row, also of those whose bar is shorter than 128
    // ticks.
    EXPECT_EQ(g.accents.size(), 16u) << i;
  }
  EXPECT_EQ(s->grooves[0].accents, "ACBCACBCACBCACBC");
  EXPECT_EQ(s->grooves[2].accents, "ADCBADDBDBCAADCB");
  EXPECT_EQ(s->grooves[3].accents, s->grooves[9].accents);
  EXPECT_EQ(s->grooves[7].accents, "ADCADCADCADCDDDD");
}

TEST(Grooves, SelectingCopiesTheRowAndKeepsTheTransport) {
  CountingHost host;
  auto s = testing::MakeEngine(host);
  // Tick 100 lies beyond the 96 ticks of the groove chosen next, so a selection that reset or
  // wrapped the position would show.
  s->render.transport.tick = 100;
  s->render.transport.bar = 1;
  const int before = host.refreshes;
  SelectGroove(*s, host, 8);
  EXPECT_EQ(s->song.grooveIndex, 8);
  EXPECT_EQ(s->song.ticksPerBar, 96);
  EXPECT_EQ(s->song.ticksPerBeat, 32);
  EXPECT_EQ(s->song.grooveShift, 0);
  EXPECT_EQ(s->render.transport.tick, 100);
  EXPECT_EQ(s->render.transport.bar, 1);
  // The tail beyond 96 ticks keeps values but is not part of the bar.
  EXPECT_EQ(s->render.tickLengths[127], 827);
  EXPECT_EQ(s->render.barLength,
            std::accumulate(s->render.tickLengths.begin(), s->render.tickLengths.begin() + 96, 0));
  EXPECT_EQ(host.refreshes, before + 1);
  EXPECT_TRUE(host.lastLabels);
  EXPECT_FALSE(host.lastPads);
}

TEST(Grooves, IndexOutsideTheTableKeepsTheGroove) {
  SilentHost host;
  // Groove 2 has the shift 16, unlike the 0 of a straight groove, so a fall back to another row
  // cannot pass unnoticed.
  auto s = testing::MakeEngine(host, 2);
  for (int bad : {-1, 10, 255}) {
    SelectGroove(*s, host, bad);
    EXPECT_EQ(s->song.grooveIndex, 2);
    EXPECT_EQ(s->song.grooveShift, 16);
  }
}

TEST(Grooves, TempoOfZeroOrBelowKeepsThePreviousTiming) {
  for (int bad : {0, -5}) {
    CountingHost host;
    auto s = testing::MakeEngine(host, 0);
    const auto lengths = s->render.tickLengths;
    const int delay = s->render.delayLeft.length;
    s->song.tempo = bad;
    ComputeTickLengths(*s, host);
    EXPECT_EQ(s->render.tickLengths, lengths);
    EXPECT_EQ(s->render.barLength, 105856);
    EXPECT_EQ(s->render.delayLeft.length, delay);
  }
}

TEST(Grooves, TempoTooFastForAnyFrameGivesAnEmptyBar) {
  SilentHost host;
  auto s = testing::MakeEngine(host);
  // At this tempo a tick comes to about 0.04 frames and rounds to 0. Unlike a tempo of 0, it is
  // accepted and replaces the old timing.
  s->song.tempo = 2000000;
  ComputeTickLengths(*s, host);
  EXPECT_EQ(s->render.barLength, 0);
}

struct DelayCase {
  int tempo;
  int mode;
  int left;
  int right;
};

class DelayTimes : public ::testing::TestWithParam<DelayCase> {};

TEST_P(DelayTimes, FollowTempoAndMode) {
  const DelayCase c = GetParam();
  SilentHost host;
  auto s = testing::MakeEngine(host);
  s->song.tempo = c.tempo;
  s->song.delayMode = c.mode;
  ComputeTickLengths(*s, host);
  EXPECT_EQ(s->render.delayLeft.length, c.left);
  EXPECT_EQ(s->render.delayRight.length, c.right);
  EXPECT_EQ(s->render.delayLeft.loopEnd, c.left);
  EXPECT_EQ(s->render.delayRight.loopEnd, c.right);
  EXPECT_DOUBLE_EQ(s->render.delayLeft.feedback, 0.2);
}

// A delay is 661500 × steps / tempo, with the steps set by the mode: mode 6 takes 5 on the left
// and 3 on the right, so tempo 100 gives 33075 and 19845. At tempo 50 the left would be 66150 and
// stops at 65535. Modes 42 and -1 get 5 steps on both sides.
INSTANTIATE_TEST_SUITE_P(
    Table, DelayTimes,
    ::testing::Values(DelayCase{100, 6, 33075, 19845}, DelayCase{50, 6, 65535, 39690},
                      DelayCase{100, 0, 6615, 6615}, DelayCase{100, 5, 19845, 33075},
                      DelayCase{100, 7, 19845, 39690}, DelayCase{100, 9, 33075, 13230},
                      DelayCase{100, 42, 33075, 33075}, DelayCase{100, -1, 33075, 33075},
                      // 661500 × 5 / 120 = 27562.5: the tie goes to the even neighbour.
                      DelayCase{120, 6, 27562, 16538}));

}  // namespace
}  // namespace tamboro
