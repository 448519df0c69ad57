#include "engine/EngineState.h"

#include <gtest/gtest.h>

#include <memory>

namespace tamboro {
namespace {

TEST(EngineState, ClearGridEmptiesEveryColumnOfEveryRow) {
  auto s = std::make_unique<EngineState>();
  s->beatGrid[8][2047] = 9;
  s->beatGrid[0][0] = 1;
  ClearGrid(*s);
  for (const auto& row : s->beatGrid)
    for (uint8_t cell : row) ASSERT_EQ(cell, kEmptyCell);
}

TEST(EngineState, ClearVoicesLeavesEverySlotInactiveWithNoSample) {
  auto s = std::make_unique<EngineState>();
  s->voices[5] = TVoice{true, 3, 12.5, 1.0, 0.8};
  ClearVoices(*s);
  for (const TVoice& v : s->voices) {
    EXPECT_FALSE(v.active);
    EXPECT_EQ(v.sampleIndex, -1);
    EXPECT_EQ(v.position, 0.0);
    EXPECT_EQ(v.step, 0.0);
    EXPECT_EQ(v.velocity, 0.0);
  }
}

TEST(EngineState, StartValues) {
  auto s = std::make_unique<EngineState>();
  ApplyStartValues(*s);
  EXPECT_EQ(s->tempo, 100);
  EXPECT_EQ(s->sampleRate, 44100);
  EXPECT_EQ(s->bufferSize, 1200);
  EXPECT_EQ(s->ticksPerBar, 128);
  EXPECT_EQ(s->barCount, 1);
  EXPECT_EQ(s->quantize, 8);
  EXPECT_TRUE(s->metronomeOn);
  EXPECT_EQ(s->ticksPerBeat, 32);
  EXPECT_TRUE(s->delayOn);
  EXPECT_FALSE(s->overdriveOn);
  EXPECT_DOUBLE_EQ(s->delayLevel, 0.3);
  EXPECT_DOUBLE_EQ(s->delayFeedback, 0.2);
  EXPECT_EQ(s->delayMode, 6);
  EXPECT_EQ(s->tapTimes, (std::array<int32_t, 4>{5000, 10000, 15000, 20000}));
  for (bool on : s->padEnabled) EXPECT_TRUE(on);
}

}  // namespace
}  // namespace tamboro
