// The sounds that kitgen ships, read back by the program's own kit loader: every kit and the
// metronome must load without a warning, in formats that differ between kits, at a level near
// -3 dBFS and never clipped.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <utility>

#include "commands/Kits.h"
#include "support/WavBuilder.h"

namespace tamboro {
namespace {

// Keeps the warnings the loader reports, so a test can assert that there were none and print the
// first one otherwise.
class RecordingHost : public SilentHost {
 public:
  void ShowWarning(const std::string& text) override { warnings.push_back(text); }
  std::vector<std::string> warnings;
};

class ShippedKitsTest : public ::testing::Test {
 protected:
  // Generates the sounds afresh into a temporary folder for each test, then loads them. A fatal
  // failure here keeps the test body from running on an empty bank.
  void SetUp() override {
    const std::filesystem::path kitgen = std::filesystem::path(TAMBORO_BUILD_DIR) / "kitgen";
    ASSERT_TRUE(std::filesystem::exists(kitgen)) << "build the kitgen target first";
    // The slash binds tighter than the plus signs, so the sounds path is joined first. The single
    // quotes keep paths with spaces whole in the shell.
    const std::string command = "'" + kitgen.string() + "' '" + dir / "sounds" + "'";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    ApplyStartValues(*state);
    state->appDir = dir.path().string() + "/";
    state->soundsFolders = {state->appDir + "sounds/"};
    LoadSample(*state, host, state->appDir + "sounds/metro.nome", kMetronomeSample);
    LoadKits(*state, host);
  }

  testing::TempDir dir;
  std::unique_ptr<EngineState> state = std::make_unique<EngineState>();
  RecordingHost host;
};

TEST_F(ShippedKitsTest, EveryKitLoadsCompleteWithoutWarnings) {
  // The message is evaluated only when the check fails, so front() is never called on an empty
  // list.
  EXPECT_TRUE(host.warnings.empty()) << host.warnings.front();
  ASSERT_GE(state->kits->kitCount, 3);
  std::set<std::string> names;
  for (int k = 0; k < state->kits->kitCount; ++k) {
    EXPECT_FALSE(state->kits->kitNames[k].empty()) << "kit " << k;
    names.insert(state->kits->kitNames[k]);
  }
  EXPECT_EQ(names.size(), static_cast<size_t>(state->kits->kitCount)) << "kit names repeat";
  // Entry 0 is the metronome and pad p of kit k is entry 9 * k + p, so the last index is included:
  // three kits fill entries 0 to 27.
  for (int entry = 0; entry <= 9 * state->kits->kitCount; ++entry) {
    const TSample& sample = state->kits->sampleBank[entry];
    EXPECT_TRUE(sample.loaded) << "entry " << entry;
    EXPECT_GT(sample.length, 0) << "entry " << entry;
  }
}

TEST_F(ShippedKitsTest, KitsDifferInRateOrChannels) {
  // Equal formats collapse into one element, so the size counts distinct pairs of rate and
  // channels.
  std::set<std::pair<int32_t, bool>> formats;
  for (int k = 0; k < state->kits->kitCount; ++k) {
    // Pad 1 sets the format that the kit's other eight pads must share; for kit 2 it is entry 19.
    const TSample& first = state->kits->sampleBank[9 * k + 1];
    formats.insert({first.fileRate, first.stereo});
    for (int pad = 2; pad <= 9; ++pad) {
      const TSample& sample = state->kits->sampleBank[9 * k + pad];
      EXPECT_EQ(sample.fileRate, first.fileRate) << "kit " << k << " pad " << pad;
      EXPECT_EQ(sample.stereo, first.stereo) << "kit " << k << " pad " << pad;
    }
  }
  EXPECT_GE(formats.size(), 3u);
}

TEST_F(ShippedKitsTest, EverySamplePeaksNearMinusThreeDecibels) {
  for (int entry = 0; entry <= 9 * state->kits->kitCount; ++entry) {
    const TSample& sample = state->kits->sampleBank[entry];
    ASSERT_TRUE(sample.loaded) << "entry " << entry;
    int peak = 0;
    // std::abs works on the sample widened to int, so -32768 gives 32768 without overflow.
    for (int32_t i = 0; i < sample.length; ++i) peak = std::max(peak, std::abs(sample.data[i]));
    // -3 dBFS is 23197; an 8-bit file rounds it to one of 128 steps.
    EXPECT_GT(peak, 22600) << "entry " << entry;
    // The window leaves room for 8-bit rounding: the steps around 23197 are 90 and 91 of 128, or
    // 23040 and 23296 at 16 bits, and both lie inside it.
    EXPECT_LT(peak, 23500) << "entry " << entry;
  }
}

}  // namespace
}  // namespace tamboro
