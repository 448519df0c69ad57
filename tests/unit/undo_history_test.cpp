// Undo and redo of the loop through the real recording rules: every kind of step comes back
// whole and goes again, a new step drops the steps undone, the last 100 steps are kept, and
// recording a step allocates nothing (this executable counts every allocation of the process).

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <string>
#include <vector>

#include "counted_allocations.h"
#include "commands/MidiPlaying.h"
#include "formats/PadNotes.h"
#include "engine/Recording.h"
#include "render_fixture.h"

namespace tamboro {
namespace {

using testing::allocations;

// What undo restores.
struct Loop {
  BeatGrid grid;
  int32_t barCount;
  bool operator==(const Loop&) const = default;
};

Loop LoopOf(const EngineState& s) { return {s.song.beatGrid, s.song.barCount}; }

int ChangedCells(const Loop& a, const Loop& b) {
  int changed = 0;
  for (int row = 0; row < kPadCount; ++row)
    for (int column = 0; column < kGridColumns; ++column)
      changed += a.grid[row][column] != b.grid[row][column];
  return changed;
}

// A 4-bar loop of 128-tick bars with an old take: pad 3 on tick 51 of every bar (also beyond
// the loop), pad 8 on tick 10 of bar 0, pad 1 in bar 2, and pad 5 in bar 4 beyond the loop.
// Quantize off, the clock in bar 1 at tick 40, no erase pending.
void OldTake(EngineState& s) {
  ASSERT_EQ(s.song.ticksPerBar, 128);
  s.song.barCount = 4;
  s.song.quantize = 0;
  for (int bar = 0; bar < 16; ++bar) s.song.beatGrid[2][bar * 128 + 51] = 3;
  s.song.beatGrid[7][10] = 8;
  s.song.beatGrid[0][300] = 1;
  s.song.beatGrid[4][4 * 128 + 7] = 5;
  s.render.transport.bar = 1;
  s.render.transport.tick = 40;
  s.render.barErasePending = false;
}
constexpr int kOldTakeCells = 16 + 3;

struct StepCase {
  const char* name;
  void (*arrange)(EngineState&, EngineHost&);
  void (*step)(EngineState&, EngineHost&);
  int changedCells;  // what the step changes, so each case is sure to do what it says
  int barsAfter;
};

void PrintTo(const StepCase& c, std::ostream* os) { *os << c.name; }

void NoArrangement(EngineState&, EngineHost&) {}

const StepCase kSteps[] = {
    {"hit erasing the pad's row in its bar",
     [](EngineState& s, EngineHost&) { s.render.barErasePending = true; },
     [](EngineState& s, EngineHost&) { HitPad(s, 3, 0.5); }, 2, 4},
    {"second hit of the pass",
     [](EngineState& s, EngineHost&) {
       s.render.barErasePending = true;
       HitPad(s, 3, 0.5);
       s.render.transport.tick = 90;
     },
     [](EngineState& s, EngineHost&) { HitPad(s, 3, 0.5); }, 1, 4},
    {"flam wrapping round the loop",
     [](EngineState& s, EngineHost&) {
       s.render.transport.bar = 0;
       s.render.transport.tick = 1;
       s.render.barErasePending = true;
     },
     [](EngineState& s, EngineHost&) { Flam(s, 6, HitPad(s, 6, 0.5).column); }, 3, 4},
    {"MIDI note taken as a period is rendered",
     [](EngineState& s, EngineHost& host) {
       testing::SetSample(s, 7, testing::Ramp(3000));
       ResetTransport(s, host);
       for (int block = 0; block < 5; ++block) RenderBlock(s, host);
     },
     [](EngineState& s, EngineHost&) {
       bool padSwitchedOn = false;
       PlayMidiNote(s, MidiNote{padNoteNumbers[7 - 1], 100, 0}, padSwitchedOn);
     },
     1, 4},
    {"CLEAR", NoArrangement, [](EngineState& s, EngineHost&) { ClearBeat(s); }, kOldTakeCells, 4},
    {"[", NoArrangement, [](EngineState& s, EngineHost&) { RemoveBar(s); }, 0, 3},
    // The new bar 4 is bar 0 again: pad 8 comes in, pad 5 beyond the loop goes.
    {"]", NoArrangement, [](EngineState& s, EngineHost&) { AddBar(s); }, 2, 5},
    {"bar label", NoArrangement, [](EngineState& s, EngineHost&) { CycleBars(s); }, 2, 5},
    {"bar label from 16 back to 1", [](EngineState& s, EngineHost&) { s.song.barCount = 16; },
     [](EngineState& s, EngineHost&) { CycleBars(s); }, 0, 1},
};

class UndoStep : public ::testing::TestWithParam<StepCase> {};

TEST_P(UndoStep, UndoPutsBackTheLoopBeforeTheStepAndRedoTheLoopAfterIt) {
  const StepCase& c = GetParam();
  SilentHost host;
  auto s = testing::MakeEngine(host, 0);
  OldTake(*s);
  const BeatGrid take = s->song.beatGrid;
  c.arrange(*s, host);
  const Loop before = LoopOf(*s);
  const int stepsBefore = s->undo.UndoCount();

  const long allocationsBefore = allocations.load();
  c.step(*s, host);
  EXPECT_EQ(allocations.load(), allocationsBefore) << "recording the step allocated";
  const Loop after = LoopOf(*s);
  EXPECT_EQ(ChangedCells(before, after), c.changedCells);
  EXPECT_EQ(after.barCount, c.barsAfter);
  EXPECT_EQ(s->undo.UndoCount(), stepsBefore + 1) << "one step";

  for (int round = 0; round < 2; ++round) {
    ASSERT_TRUE(Undo(*s, host));
    EXPECT_TRUE(LoopOf(*s) == before) << "undo, round " << round;
    RenderBlock(*s, host);  // the loop plays on
    ASSERT_TRUE(Redo(*s, host));
    EXPECT_TRUE(LoopOf(*s) == after) << "redo, round " << round;
    EXPECT_FALSE(Redo(*s, host));
  }
  EXPECT_EQ(allocations.load(), allocationsBefore);
  // Undone, and every step before it: the old take again.
  while (Undo(*s, host)) {
  }
  EXPECT_TRUE(s->song.beatGrid == take);
}

INSTANTIATE_TEST_SUITE_P(EveryKind, UndoStep, ::testing::ValuesIn(kSteps),
                         [](const ::testing::TestParamInfo<StepCase>& info) {
                           std::string name;
                           for (const char* p = info.param.name; *p; ++p)
                             name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
                           return name + "_" + std::to_string(info.index);
                         });

TEST(UndoHistory, KeysThatChangeNothingAreNoStep) {
  SilentHost host;
  auto s = testing::MakeEngine(host, 0);
  RemoveBar(*s);  // already 1 bar
  s->song.barCount = kMaxBars;
  AddBar(*s);
  EXPECT_EQ(s->undo.UndoCount(), 0);
  EXPECT_FALSE(Undo(*s, host));
  EXPECT_EQ(s->song.barCount, kMaxBars);
}

// Hits on ticks first, first + 1, … of a one-bar loop, no erase.
void HitTicks(EngineState& s, int first, int count) {
  for (int tick = first; tick < first + count; ++tick) {
    s.render.transport.tick = tick;
    HitPad(s, 2, 0.5);
  }
}

std::vector<int> Hits(const EngineState& s, int pad) {
  std::vector<int> columns;
  for (int c = 0; c < kGridColumns; ++c)
    if (s.song.beatGrid[pad - 1][c] != kEmptyCell) columns.push_back(c);
  return columns;
}

TEST(UndoHistory, ANewStepAfterUndoDropsTheStepsUndone) {
  SilentHost host;
  auto s = testing::MakeEngine(host, 0);
  s->song.quantize = 0;
  HitTicks(*s, 10, 3);
  ASSERT_TRUE(Undo(*s, host));
  ASSERT_TRUE(Undo(*s, host));
  EXPECT_EQ(s->undo.RedoCount(), 2);
  HitTicks(*s, 50, 1);
  EXPECT_EQ(s->undo.RedoCount(), 0);
  EXPECT_FALSE(Redo(*s, host));
  EXPECT_EQ(Hits(*s, 2), (std::vector<int>{10, 50}));
  ASSERT_TRUE(Undo(*s, host));
  EXPECT_EQ(Hits(*s, 2), std::vector<int>{10});
  ASSERT_TRUE(Undo(*s, host));
  EXPECT_TRUE(Hits(*s, 2).empty());
  EXPECT_FALSE(Undo(*s, host));
}

TEST(UndoHistory, KeepsTheLastHundredStepsAndDropsTheOldest) {
  ASSERT_EQ(UndoHistory::kDepth, 100);
  SilentHost host;
  auto s = testing::MakeEngine(host, 0);
  s->song.quantize = 0;
  const long allocationsBefore = allocations.load();
  HitTicks(*s, 0, 101);
  for (int step = 0; step < 100; ++step) ASSERT_TRUE(Undo(*s, host)) << step;
  EXPECT_FALSE(Undo(*s, host));
  const auto oldest = s->song.beatGrid[1];
  for (int step = 0; step < 100; ++step) ASSERT_TRUE(Redo(*s, host)) << step;
  EXPECT_FALSE(Redo(*s, host));
  EXPECT_EQ(allocations.load(), allocationsBefore);
  EXPECT_EQ(std::count(oldest.begin(), oldest.end(), 2), 1);  // the oldest step is not kept
  EXPECT_EQ(oldest[0], 2);
  EXPECT_EQ(Hits(*s, 2).size(), 101u);
}

// The steps of whole beats (new, loaded, imported) share the history's slots with the hits':
// undoing and redoing them moves the beats' settings and file names, and a hit recorded over a
// slot that held one allocates and frees nothing, so the rendering thread may record it.
TEST(UndoHistory, HitsOverTheStepsOfWholeBeatsAllocateNothing) {
  SilentHost host;
  auto s = testing::MakeEngine(host, 0);
  s->song.quantize = 0;
  for (int beat = 0; beat < UndoHistory::kDepth; ++beat) {
    s->song.currentBeatFile = "/a folder name longer than any string keeps inside itself/beat " +
                              std::to_string(beat) + ".tambo";
    s->song.tempo = 60 + beat;
    BeatSettings kept = SettingsToKeep(*s);
    const long allocationsBefore = allocations.load();
    KeepWholeBeat(*s, kept);
    ASSERT_EQ(allocations.load(), allocationsBefore) << "a whole-beat step allocated";
  }
  const long allocationsBefore = allocations.load();
  for (int step = 0; step < 3; ++step) ASSERT_TRUE(Undo(*s, host));
  EXPECT_EQ(s->song.tempo, 60 + UndoHistory::kDepth - 3);
  EXPECT_TRUE(s->song.currentBeatFile.ends_with("/beat 97.tambo")) << s->song.currentBeatFile;
  for (int step = 0; step < 3; ++step) ASSERT_TRUE(Redo(*s, host));
  EXPECT_EQ(s->song.tempo, 60 + UndoHistory::kDepth - 1);
  EXPECT_EQ(allocations.load(), allocationsBefore) << "undo and redo";
  HitTicks(*s, 0, UndoHistory::kDepth + 1);
  EXPECT_EQ(allocations.load(), allocationsBefore);
  EXPECT_EQ(s->undo.UndoCount(), UndoHistory::kDepth);
}

}  // namespace
}  // namespace tamboro
