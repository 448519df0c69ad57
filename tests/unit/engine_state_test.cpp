/*
 * Checks the three functions that reset an engine state: one empties the beat grid, one the
 * voices, and one gives the start values. Each test builds its own state on the heap, dirties it,
 * makes one call and reads the fields back, so no test depends on another.
 */
#include <gtest/gtest.h>

#include <memory>

#include "engine/EngineState.h"

namespace tamboro {
namespace {

TEST(EngineState, ClearGridEmptiesEveryColumnOfEveryRow) {
  auto s = std::make_unique<EngineState>();
  s->song.beatGrid[8][2047] = 9;
  s->song.beatGrid[0][0] = 1;
  ClearGrid(*s);
  // The walk takes its bounds from the grid itself, so it follows a change of size; ASSERT ends
  // the test at the first wrong cell instead of reporting thousands.
  for (const auto& row : s->song.beatGrid)
    for (uint8_t cell : row) ASSERT_EQ(cell, kEmptyCell);
}

TEST(EngineState, ClearVoicesLeavesEverySlotInactiveWithNoSample) {
  auto s = std::make_unique<EngineState>();
  // Each field differs from its cleared value, so one left untouched shows up below.
  s->render.voices[5] = TVoice{true, 3, 12.5, 1.0, 0.8};
  ClearVoices(*s);
  for (const TVoice& v : s->render.voices) {
    EXPECT_FALSE(v.active);
    // Zeroing the voice's memory would not pass: the index has to be -1, not 0.
    EXPECT_EQ(v.sampleIndex, -1);
    EXPECT_EQ(v.position, 0.0);
    EXPECT_EQ(v.step, 0.0);
    EXPECT_EQ(v.velocity, 0.0);
  }
}

// Every value the start gives, from a state in which none of them holds yet: a field that
// ApplyStartValues forgot would keep its stale value here.
TEST(EngineState, StartValues) {
  auto s = std::make_unique<EngineState>();
  s->song.tempo = 333;
  s->song.grooveShift = 7;
  s->sampleRate = 8000;
  s->bufferSize = 999;
  s->song.ticksPerBar = 96;
  s->song.barCount = 9;
  s->song.quantize = 32;
  // Switches that start on are set to false here, and those that start off to true.
  s->song.metronomeOn = false;
  s->song.ticksPerBeat = 24;
  s->song.grooveIndex = 5;
  s->song.kitIndex = 3;
  s->song.overdriveOn = true;
  s->keyboardMode = 2;
  s->song.delayOn = false;
  s->song.delayLevel = 0.9;
  s->song.delayMode = 2;
  s->song.delayFeedback = 0.7;
  s->render.stutterOn = s->render.reverseActive = s->render.reverseArmed =
      s->render.reverseReleased = true;
  s->render.flangerOn = s->render.barErasePending = s->render.noteCarriedOver = true;
  s->song.currentBeatFile = "old.tambo";
  s->tapIndex = 3;
  s->tapTimes = {1, 2, 3, 4};
  s->render.ledCountdown = 11;
  s->song.padEnabled.fill(false);
  // A field newly given a start value needs a stale value above and a check below; without the
  // first, the check could pass on the value from construction.
  ApplyStartValues(*s);
  EXPECT_EQ(s->song.tempo, 100);
  EXPECT_EQ(s->sampleRate, 44100);
  EXPECT_EQ(s->bufferSize, 1200);
  EXPECT_EQ(s->song.ticksPerBar, 128);
  EXPECT_EQ(s->song.barCount, 1);
  EXPECT_EQ(s->song.quantize, 8);
  EXPECT_TRUE(s->song.metronomeOn);
  EXPECT_EQ(s->song.ticksPerBeat, 32);
  EXPECT_TRUE(s->song.delayOn);
  EXPECT_FALSE(s->song.overdriveOn);
  EXPECT_DOUBLE_EQ(s->song.delayLevel, 0.3);
  EXPECT_DOUBLE_EQ(s->song.delayFeedback, 0.2);
  EXPECT_EQ(s->song.delayMode, 6);
  // The parentheses keep the preprocessor from splitting the macro's argument at the commas inside
  // the braces.
  EXPECT_EQ(s->tapTimes, (std::array<int32_t, 4>{5000, 10000, 15000, 20000}));
  for (bool on : s->song.padEnabled) EXPECT_TRUE(on);
  EXPECT_EQ(s->song.grooveShift, 0);
  EXPECT_EQ(s->song.grooveIndex, 0);
  EXPECT_EQ(s->song.kitIndex, 0);
  EXPECT_EQ(s->keyboardMode, 0);
  EXPECT_FALSE(s->render.stutterOn);
  EXPECT_FALSE(s->render.reverseActive);
  EXPECT_FALSE(s->render.reverseArmed);
  EXPECT_FALSE(s->render.reverseReleased);
  EXPECT_FALSE(s->render.flangerOn);
  EXPECT_FALSE(s->render.barErasePending);
  EXPECT_FALSE(s->render.noteCarriedOver);
  EXPECT_EQ(s->song.currentBeatFile, "");
  EXPECT_EQ(s->tapIndex, 0);
  EXPECT_EQ(s->render.ledCountdown, 0);
}

}  // namespace
}  // namespace tamboro
