#include "effects/Flanger.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <numbers>
#include <vector>

namespace tamboro {
namespace {

std::unique_ptr<TFlanger> MakeFlanger() {
  auto f = std::make_unique<TFlanger>();
  f->Create();
  return f;
}

std::vector<int32_t> Constant(int frames, int32_t value) {
  return std::vector<int32_t>(frames, value);
}

TEST(Flanger, SweepTableIsOnePeriodOfARaisedSine) {
  auto f = MakeFlanger();
  EXPECT_EQ(f->lfo[0], 0.5);
  EXPECT_EQ(f->lfo[250], 1.0);
  EXPECT_EQ(f->lfo[750], 0.0);
  EXPECT_NEAR(f->lfo[500], 0.5, 1e-15);
  for (int i = 0; i < TFlanger::kLfoSize; ++i)
    ASSERT_NEAR(f->lfo[i], (std::sin(2 * std::numbers::pi * i / 1000) + 1) / 2, 1e-15) << i;
  EXPECT_EQ(f->length, 0);
  EXPECT_EQ(f->writePos, 0);
  EXPECT_EQ(f->phase, 0.0);
}

struct SetupCase {
  int depth;
  int length;
};

class FlangerSetup : public ::testing::TestWithParam<SetupCase> {};

TEST_P(FlangerSetup, LengthAndPositions) {
  auto f = MakeFlanger();
  f->Setup(GetParam().depth, 31, 0.79, 44100);
  const int len = GetParam().length;
  EXPECT_EQ(f->length, len);
  EXPECT_EQ(f->ringLen, len + 1);
  EXPECT_EQ(f->loopStart, 0);
  EXPECT_EQ(f->loopEnd, len + 1);
  EXPECT_EQ(f->writePos, len);
  EXPECT_EQ(f->phase, 0.0);
  EXPECT_EQ(f->rate, 31 / 2205.0);
  EXPECT_EQ(f->feedback, 0.79);
}

INSTANTIATE_TEST_SUITE_P(Depths, FlangerSetup,
                         ::testing::Values(SetupCase{70, 105}, SetupCase{1, 2},  // 1.5 → 2
                                           SetupCase{3, 4},                      // 4.5 → 4
                                           SetupCase{5, 8},                      // 7.5 → 8
                                           SetupCase{999, 1498},
                                           // beyond the line: held to its last usable entry
                                           SetupCase{1000, TFlanger::kMaxLength},
                                           SetupCase{65535, TFlanger::kMaxLength}));

TEST(Flanger, LaterSetupWithTheSameDepthKeepsTheSweepButEmptiesTheLine) {
  auto f = MakeFlanger();
  f->Setup(70, 31, 0.79, 44100);
  auto buffer = Constant(1000, 20000);
  f->Process(buffer.data(), 1000, 0.89);
  const double phase = f->phase;
  const int32_t writePos = f->writePos;
  EXPECT_NEAR(phase, 1000 * 31 / 2205.0, 1e-9);
  f->Setup(70, 32, 0.5, 44100);
  EXPECT_EQ(f->phase, phase);
  EXPECT_EQ(f->writePos, writePos);
  EXPECT_EQ(f->rate, 32 / 2205.0);
  EXPECT_EQ(f->feedback, 0.5);
  for (double v : f->line) ASSERT_EQ(v, 0.0);
}

TEST(Flanger, ConstantInputWithoutFeedbackSettlesToDryPlusThreeQuartersOfTheMix) {
  auto f = MakeFlanger();
  f->Setup(70, 31, 0.0, 44100);
  for (int32_t x : {10000, -7, 123457}) {
    auto buffer = Constant(3000, x);
    f->Process(buffer.data(), 3000, 0.89);
    const auto settled = static_cast<int32_t>(std::nearbyint(x * (0.11 + 0.6675)));
    for (int i = 1000; i < 3000; ++i) ASSERT_EQ(buffer[i], settled) << x << " at " << i;
  }
}

// An impulse through a line of 3 frames held at sweep position 100 (no sweep, no feedback,
// only the swept signal): lfo[100] = (sin(0.2 pi) + 1) / 2 = 0.793893, so the delay is
// d = 3 x 0.793893 = 2.381678 frames. The impulse comes out split between 2 frames later,
// with weight 1 - frac(d) = 0.618322, and 3 frames later, with weight frac(d) = 0.381678;
// the read position steps back ceil(d) = 3 and wraps over the seam.
TEST(Flanger, AnImpulseIsReadBackAtTheSweptFractionalDelay) {
  auto f = MakeFlanger();
  f->Setup(2, 0, 0.0, 44100);
  ASSERT_EQ(f->length, 3);
  f->phase = 100.0;
  std::vector<int32_t> buffer(10, 0);
  buffer[0] = 1000;
  f->Process(buffer.data(), 10, 1.0);
  // 0.75 x 618.322 = 463.74 and 0.75 x 381.678 = 286.26.
  EXPECT_EQ(buffer, (std::vector<int32_t>{0, 0, 464, 286, 0, 0, 0, 0, 0, 0}));
}

// With feedback the swept signal comes round again every 2.38 frames, spread further.
TEST(Flanger, FeedbackReturnsTheImpulseSpreadByEachPass) {
  auto f = MakeFlanger();
  f->Setup(2, 0, 0.5, 44100);
  f->phase = 100.0;
  std::vector<int32_t> buffer(8, 0);
  buffer[0] = 1000;
  f->Process(buffer.data(), 8, 1.0);
  // Each read y_n = 0.5 x (y_(n-2) x 0.618322 + y_(n-3) x 0.381678) once the impulse has
  // passed: y4 = 0.5 x 618.322 x 0.618322 = 191.161, y5 = 0.5 x (618.322 x 0.381678 +
  // 381.678 x 0.618322) = 236.000, y6 = 0.5 x (191.161 x 0.618322 + 381.678 x 0.381678) =
  // 131.939, y7 = 0.5 x (236.000 x 0.618322 + 191.161 x 0.381678) = 109.443; out = 0.75 y.
  EXPECT_EQ(buffer, (std::vector<int32_t>{0, 0, 464, 286, 143, 177, 99, 82}));
}

// Before the first Setup there is no circle to run through: the slice passes unchanged.
TEST(Flanger, ProcessBeforeSetupLeavesTheSliceAlone) {
  auto f = MakeFlanger();
  auto buffer = Constant(500, 4321);
  f->Process(buffer.data(), 500, 0.89);
  for (int32_t v : buffer) ASSERT_EQ(v, 4321);
}

// The seam entry mirrors the circle's last one, so a read across the seam sees neighbours.
TEST(Flanger, SeamMirrorsTheLastPositionOfTheCircle) {
  auto f = MakeFlanger();
  f->Setup(70, 31, 0.79, 44100);
  std::vector<int32_t> buffer(2000);
  for (int i = 0; i < 2000; ++i) buffer[i] = (i * 7919) % 20000 - 10000;
  for (int start = 0; start < 2000; start += 53) {
    f->Process(buffer.data() + start, std::min(53, 2000 - start), 0.89);
    ASSERT_EQ(f->line[0], f->line[105]);
    ASSERT_GE(f->writePos, 1);
    ASSERT_LE(f->writePos, 105);
  }
}

// The left and right sweeps run at different rates: they agree while both read the first
// entry of the sweep, then drift apart.
TEST(Flanger, DifferentRatesDriftApart) {
  auto left = MakeFlanger();
  auto right = MakeFlanger();
  left->Setup(70, 31, 0.79, 44100);
  right->Setup(70, 32, 0.79, 44100);
  std::vector<int32_t> a(44100), b(44100);
  for (int i = 0; i < 44100; ++i) a[i] = b[i] = (i % 200 < 100) ? 8000 : -8000;
  left->Process(a.data(), 44100, 0.89);
  right->Process(b.data(), 44100, 0.89);
  EXPECT_EQ(std::vector<int32_t>(a.begin(), a.begin() + 30),
            std::vector<int32_t>(b.begin(), b.begin() + 30));
  EXPECT_NE(a, b);
}

}  // namespace
}  // namespace tamboro
