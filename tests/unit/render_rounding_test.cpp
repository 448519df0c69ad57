#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

#include "engine/Rounding.h"
#include "engine/VoiceLoops.h"
#include "render_fixture.h"

namespace tamboro {
namespace {

using testing::ExactNearest;

struct QuotientCase {
  int64_t num;
  int64_t den;
  int64_t want;
};

class Quotient : public ::testing::TestWithParam<QuotientCase> {};

TEST_P(Quotient, NearestTieToEven) {
  EXPECT_EQ(NearestQuotient(GetParam().num, GetParam().den), GetParam().want);
}

INSTANTIATE_TEST_SUITE_P(Table, Quotient,
                         ::testing::Values(QuotientCase{5, 2, 2}, QuotientCase{7, 2, 4},
                                           QuotientCase{-5, 2, -2}, QuotientCase{-7, 2, -4},
                                           QuotientCase{-3, 2, -2}, QuotientCase{6284, 8, 786},
                                           QuotientCase{-7, 4, -2}, QuotientCase{-5, 4, -1},
                                           QuotientCase{9, 4, 2}, QuotientCase{11, 4, 3},
                                           QuotientCase{0, 7, 0}, QuotientCase{2646000, 400, 6615},
                                           QuotientCase{-1, 3, 0}, QuotientCase{-2, 3, -1}));

struct ProductCase {
  int32_t a;
  double x;
  double y;
  int32_t want;
};

class Product : public ::testing::TestWithParam<ProductCase> {};

TEST_P(Product, NearestOfTheExactValue) {
  const ProductCase c = GetParam();
  EXPECT_EQ(NearestProductPlus(c.a, c.x, c.y), c.want);
  EXPECT_EQ(ExactNearest(c.a, c.x, c.y), c.want);
}

INSTANTIATE_TEST_SUITE_P(
    Table, Product,
    ::testing::Values(
        // 0.7 × 0.5 lies a little below 0.35: 3.4999…, although the double product is 3.5.
        ProductCase{0, 10, 0.7 * 0.5, 3}, ProductCase{0, -10, 0.7 * 0.5, -3},
        // 0.3 lies a little below 0.3: 1.4999…
        ProductCase{0, 5, 0.3, 1}, ProductCase{0, -5, 0.3, -1},
        // 0.1 lies a little above 0.1: 2.5000…1 goes up although the double product is 2.5.
        ProductCase{0, 25, 0.1, 3},
        // True ties go to the even integer, counting the addend.
        ProductCase{0, 5, 0.5, 2}, ProductCase{0, 7, 0.5, 4}, ProductCase{0, -5, 0.5, -2},
        ProductCase{100, 0.5, 101, 150}, ProductCase{201, 0.5, 99, 250},
        ProductCase{300, 0.5, 103, 352}, ProductCase{1, 0.5, 3, 2}, ProductCase{2, 0.5, 3, 4},
        ProductCase{-1, 0.5, -3, -2}, ProductCase{0, 0.0, 12345, 0}, ProductCase{7, 0.25, 4, 8}));

// Against the 113-bit reference over the mixer's and the delay's kinds of operands.
TEST(Rounding, ProductsMatchTheExactReference) {
  std::mt19937_64 random(42);
  std::uniform_int_distribution<int> value(-32768, 32767);
  std::uniform_int_distribution<int> big(-3000000, 3000000);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  const double gains[] = {0.7 * 1.0, 0.7 * 0.8,  0.7 * 0.6, 0.7 * 0.4, 0.7 * 0.5, 0.7 * 0.35,
                          0.7 * 0.3, 0.4 * 0.75, 0.4 * 0.3, 0.3,       0.2};
  for (int i = 0; i < 200000; ++i) {
    const int v = value(random);
    const double g = gains[i % std::size(gains)];
    ASSERT_EQ(NearestProduct(v, g), ExactNearest(0, v, g)) << v << " × " << g;
    const int b = big(random);
    ASSERT_EQ(NearestProduct(b, g), ExactNearest(0, b, g)) << b << " × " << g;
    // Interpolation between neighbours at a fraction of a read position.
    const double f = (i % 3 == 0) ? (i % 64) / 64.0 : unit(random);
    const int a = value(random);
    const int d = value(random) - a;
    ASSERT_EQ(NearestProductPlus(a, f, d), ExactNearest(a, f, d)) << a << " + " << f << " × " << d;
  }
}

// Products that land on a half as doubles: the ones plain rounding gets wrong.
TEST(Rounding, EveryDoubleTieOfTheGainsIsSettledExactly) {
  int settled = 0;
  for (int v = -32768; v <= 32767; ++v) {
    for (double g : {0.7 * 0.5, 0.7 * 0.3, 0.3, 0.2, 0.7 * 0.35}) {
      const double p = v * g;
      if (p - std::floor(p) != 0.5) continue;
      ++settled;
      ASSERT_EQ(NearestProduct(v, g), ExactNearest(0, v, g)) << v << " × " << g;
    }
  }
  EXPECT_GT(settled, 1000);
}

// nearest(x × u + (y × v) × w) worked out in 113-bit arithmetic; asserts that the operands fit,
// so a case outside the reference's reach fails instead of passing by chance.
int64_t ExactNearestOfTwoProducts(double x, double u, double y, double v, double w) {
  using Q = __float128;
  const Q first = static_cast<Q>(x) * u;
  const Q second = static_cast<Q>(y) * v * w;
  const Q sum = first + second;
  const Q back = sum - first;
  EXPECT_TRUE(back == second && sum - back == first) << x << " " << y << ": beyond 113 bits";
  auto floor = static_cast<__int128>(sum);
  Q fraction = sum - static_cast<Q>(floor);
  if (fraction < 0) {
    floor -= 1;
    fraction += 1;
  }
  const Q half = 0.5;
  if (fraction > half || (fraction == half && (floor & 1) != 0)) floor += 1;
  return static_cast<int64_t>(floor);
}

constexpr double kMix = 0.89;
constexpr double kDry = 1.0 - kMix;
constexpr double kWet = 0.75;

TEST(Rounding, SumOfTwoProductsMatchesTheExactReference) {
  std::mt19937_64 random(7);
  std::uniform_int_distribution<int> value(-3000000, 3000000);
  std::uniform_real_distribution<double> wet(-3000000.0, 3000000.0);
  for (int i = 0; i < 200000; ++i) {
    const double x = value(random);
    double y = (i % 2 == 0) ? std::round(wet(random)) : wet(random);
    if (std::fabs(y) < 1) y = 0;  // a tiny fraction would reach below the reference's bits
    ASSERT_EQ(NearestOfTwoProducts(x, kDry, y, kMix, kWet),
              ExactNearestOfTwoProducts(x, kDry, y, kMix, kWet))
        << x << " " << y;
  }
}

// The flanger's dry and swept products nearly cancel and their sum lies within a few units of
// its last place of a half: the sum's own rounding errors scale with the two products, not with
// the small sum, and can carry it across the half.
TEST(Rounding, SumOfTwoLargeProductsNearAHalfMatchesTheExactReference) {
  struct Case {
    double x;
    double y;
  };
  // Found by the search below; each went the wrong way when the tolerance followed the sum.
  const Case found[] = {{2309370, -380583.07116104866},
                        {1429540, -235586.36704119848},
                        {-1533471, 252739.04119850183},
                        {211324, -34828.674157303365},
                        {1862457, -306921.00374531833}};
  for (const Case& c : found)
    EXPECT_EQ(NearestOfTwoProducts(c.x, kDry, c.y, kMix, kWet),
              ExactNearestOfTwoProducts(c.x, kDry, c.y, kMix, kWet))
        << c.x << " " << c.y;

  std::mt19937_64 random(11);
  std::uniform_int_distribution<int> value(-3000000, 3000000);
  std::uniform_int_distribution<int> near(-40, 40);
  int nearHalf = 0;
  for (int i = 0; i < 20000; ++i) {
    const double x = value(random);
    const double half = near(random) + 0.5;
    double y = (half - x * kDry) / (kMix * kWet);
    for (int k = 0; k < 8; ++k) y = std::nextafter(y, -HUGE_VAL);
    for (int k = 0; k < 16; ++k, y = std::nextafter(y, HUGE_VAL)) {
      const double s = x * kDry + y * kMix * kWet;
      nearHalf += std::fabs(std::fabs(s - std::round(s)) - 0.5) < 0x1p-26;
      ASSERT_EQ(NearestOfTwoProducts(x, kDry, y, kMix, kWet),
                ExactNearestOfTwoProducts(x, kDry, y, kMix, kWet))
          << x << " " << y;
    }
  }
  EXPECT_EQ(nearHalf, 20000 * 16);
}

// The flanger's blend in every version of the loops this machine can run: sums near a half
// (as above) among ordinary ones, in runs of every length the loops cut into vectors and tails.
TEST(Rounding, EveryVersionOfTheBlendMatchesTheExactReference) {
  std::mt19937_64 random(13);
  std::uniform_int_distribution<int> value(-3000000, 3000000);
  std::uniform_int_distribution<int> near(-40, 40);
  std::uniform_real_distribution<double> anyWet(-3000000.0, 3000000.0);
  std::vector<int32_t> input;
  std::vector<double> wet;
  for (int i = 0; i < 4000; ++i) {
    const int32_t x = value(random);
    double y = (near(random) + 0.5 - x * kDry) / (kMix * kWet);
    for (int k = 0; k < 8; ++k) y = std::nextafter(y, -HUGE_VAL);
    for (int k = 0; k < 16; ++k, y = std::nextafter(y, HUGE_VAL)) {
      input.push_back(x);
      wet.push_back(y);
      input.push_back(value(random));
      wet.push_back(std::round(anyWet(random)));
    }
  }
  for (InstructionSet set : kInstructionSets) {
    if (!CanRun(set)) continue;
    std::vector<int32_t> out = input;
    size_t done = 0;
    for (int run = 1; done < out.size(); run = run % 13 + 1) {
      const int n = static_cast<int>(std::min<size_t>(run, out.size() - done));
      VoiceLoopsOf(set).blend(out.data() + done, wet.data() + done, n, kDry, kMix, kWet);
      done += n;
    }
    for (size_t i = 0; i < out.size(); ++i)
      ASSERT_EQ(out[i], ExactNearestOfTwoProducts(input[i], kDry, wet[i], kMix, kWet))
          << NameOf(set) << ": " << input[i] << " " << wet[i];
  }
}

// A sum that lands on a half as a double but lies just above it.
TEST(Rounding, SumOfTwoProductsSettlesADoubleTie) {
  // 25 × 0.1 is 2.5000000000000001387…; plus 0 × anything.
  EXPECT_EQ(NearestOfTwoProducts(25, 0.1, 0, 0.89, 0.75), 3);
  // 10 × 0.35 is 3.4999…; the second product adds exactly 0.
  EXPECT_EQ(NearestOfTwoProducts(10, 0.7 * 0.5, 0, 0.89, 0.75), 3);
  EXPECT_EQ(NearestOfTwoProducts(0, 0.89, 10, 0.7 * 0.5, 1.0), 3);
  // A true tie: 1.5 + 1 = 2.5 → 2.
  EXPECT_EQ(NearestOfTwoProducts(3, 0.5, 4, 0.25, 1.0), 2);
}

}  // namespace
}  // namespace tamboro
