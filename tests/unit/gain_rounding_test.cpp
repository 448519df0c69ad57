// The mixer's paired gain rounding against the 113-bit reference, for every 16-bit value and
// gains whose double products land on halves (0.7 × 0.5 = 0.35 among them) or are exact ties.

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "engine/Rounding.h"
#include "engine/VoiceLoops.h"
#include "render_fixture.h"

namespace tamboro {
namespace {

using testing::ExactNearest;

TEST(GainRounding, EveryValueMatchesTheExactProductInBothLanesOfBothPairs) {
  const double gains[] = {0.7 * 0.5, 0.7 * 0.6, 0.7 * 0.3, 0.7 * 0.35, 0.4 * 0.75, 0.4 * 0.5,
                          0.25,      0.5,       1.5,       -0.35,      0.7 * 1.0,  0.0};
  for (double g : gains) {
    const ExactGain split = SplitGain(g);
    for (int v = -32768; v <= 32767; v += 2) {
      DoublePair first;
      DoublePair second;
      NearestScaled(DoublePair{1.0 * v, -1.0 * v}, DoublePair{v + 1.0, 7.0}, split, first, second);
      ASSERT_EQ(first[0], ExactNearest(0, v, g)) << v << " × " << g;
      ASSERT_EQ(first[1], ExactNearest(0, -v, g)) << -v << " × " << g;
      ASSERT_EQ(second[0], ExactNearest(0, v + 1, g)) << v + 1 << " × " << g;
      ASSERT_EQ(second[1], ExactNearest(0, 7, g)) << 7 << " × " << g;
      ASSERT_EQ(NearestScaled(DoublePair{v + 1.0, 1.0 * v}, split)[1], ExactNearest(0, v, g));
    }
  }
}

// Every version of the voice loops this machine can run, whatever version the mixer uses: every
// 16-bit value scaled and added, in runs of every length the loops cut into blocks and tails.
TEST(GainRounding, EveryVersionOfTheLoopsAddsTheExactProducts) {
  std::vector<int16_t> values;
  for (int v = -32768; v <= 32767; ++v) values.push_back(static_cast<int16_t>(v));
  std::shuffle(values.begin(), values.end(), std::mt19937(5));
  const double gains[] = {0.7 * 0.5, 0.7 * 0.6, 0.7 * 0.3, 0.7 * 0.35, 0.4 * 0.75, 0.25, -0.35};
  for (InstructionSet set : kInstructionSets) {
    if (!CanRun(set)) continue;
    const VoiceLoops& loops = VoiceLoopsOf(set);
    for (double g : gains) {
      std::vector<int32_t> sums(values.size(), 1000);
      size_t done = 0;
      for (int run = 1; done < values.size(); run = run % 13 + 1) {
        const int n = static_cast<int>(std::min<size_t>(run, values.size() - done));
        loops.scale(values.data() + done, n, g, sums.data() + done);
        done += n;
      }
      for (size_t i = 0; i < values.size(); ++i)
        ASSERT_EQ(sums[i], 1000 + ExactNearest(0, values[i], g))
            << NameOf(set) << ": " << values[i] << " × " << g;
    }
  }
}

// The delay's loop in every version: sums of the mixer's size, many of them landing on halves
// with the delay's gains, in runs of every length.
TEST(GainRounding, EveryVersionOfTheDelayLoopRoundsExactly) {
  std::mt19937 random(9);
  std::uniform_int_distribution<int32_t> sum(-3000000, 3000000);
  const int n = 20000;
  std::vector<int32_t> input(n);
  std::vector<int32_t> echoes(n);
  for (int i = 0; i < n; ++i) {
    input[i] = (i % 3 == 0) ? (sum(random) / 10) * 10 + 5 : sum(random);
    echoes[i] = (i % 4 == 0) ? (sum(random) / 10) * 10 + 5 : sum(random);
  }
  const double level = 0.3;
  const double feedback = 0.2;
  for (InstructionSet set : kInstructionSets) {
    if (!CanRun(set)) continue;
    std::vector<int32_t> buffer = input;
    std::vector<int32_t> line = echoes;
    int done = 0;
    for (int run = 1; done < n; run = run % 11 + 1) {
      const int k = std::min(run, n - done);
      VoiceLoopsOf(set).delay(buffer.data() + done, line.data() + done, k, level, feedback);
      done += k;
    }
    for (int i = 0; i < n; ++i) {
      ASSERT_EQ(buffer[i], input[i] + echoes[i]) << NameOf(set) << " " << i;
      ASSERT_EQ(line[i], ExactNearest(0, input[i], level) + ExactNearest(0, echoes[i], feedback))
          << NameOf(set) << " " << input[i] << " " << echoes[i];
    }
  }
}

// Sums of the mixer's size, up to 2^25, for the delay's kind of product.
TEST(GainRounding, LargeWholeNumbersMatchTheExactProduct) {
  const ExactGain split = SplitGain(0.3);
  for (int64_t v = -(int64_t{1} << 25); v < (int64_t{1} << 25); v += 997) {
    DoublePair out;
    DoublePair unused;
    NearestScaled(DoublePair{1.0 * v, 10.0 * (v / 10)}, DoublePair{}, split, out, unused);
    ASSERT_EQ(out[0], ExactNearest(0, static_cast<double>(v), 0.3)) << v;
    ASSERT_EQ(out[1], ExactNearest(0, 10.0 * (v / 10), 0.3)) << v;
  }
}

}  // namespace
}  // namespace tamboro
