/*
 * Keeps the steps in a ring of slots that starts at oldest_, with done_ as the cursor: steps below
 * it can be undone, those from it up to count_ redone. Open cuts off the redoable ones and takes
 * the next slot, which KeepRow then fills row by row. Undo and Redo both run Swap, which is its
 * own inverse, and differ only in how they move the cursor.
 */
#include "engine/UndoHistory.h"

#include <utility>

namespace tamboro {

// Value-initialized, so every page is in memory before the rendering thread records into it.
UndoHistory::UndoHistory() : steps_(std::make_unique<Step[]>(kDepth)) {}

UndoHistory::Step& UndoHistory::Open(int32_t barCount) noexcept {
  count_ = done_;
  // When full, the oldest slot is the one reused: with oldest_ at 99 it wraps to 0, count_ falls
  // to 99, and At(99) is slot 99 again.
  if (count_ == kDepth) {
    oldest_ = (oldest_ + 1) % kDepth;
    --count_;
    --done_;
  }
  // A file name left in a reused slot stays there: the rendering thread frees nothing.
  Step& step = At(count_);
  step.barCount = barCount;
  // Clearing the bits is enough to retire the slot's old rows, since Swap skips rows without one.
  step.keptRows = 0;
  step.wholeBeat = false;
  ++count_;
  ++done_;
  return step;
}

void UndoHistory::Begin(int32_t barCount) noexcept { Open(barCount); }

void UndoHistory::KeepRow(const BeatGrid& grid, int row) noexcept {
  if (done_ == 0) return;
  Step& step = At(done_ - 1);
  const auto bit = static_cast<uint16_t>(1u << row);
  // A second copy would store the row as the step already changed it, and undo would lose the
  // original.
  if (step.keptRows & bit) return;
  step.rows[row] = grid[row];
  step.keptRows |= bit;
}

void UndoHistory::KeepAllRows(const BeatGrid& grid) noexcept {
  for (int row = 0; row < kPadCount; ++row) KeepRow(grid, row);
}

void UndoHistory::BeginWholeBeat(const BeatGrid& grid, int32_t barCount,
                                 BeatSettings& settings) noexcept {
  Step& step = Open(barCount);
  KeepAllRows(grid);
  std::swap(step.settings, settings);
  step.wholeBeat = true;
}

UndoHistory::Stepped UndoHistory::Swap(Step& step, BeatGrid& grid, int32_t& barCount,
                                       BeatSettings& settings) noexcept {
  std::swap(step.barCount, barCount);
  for (int row = 0; row < kPadCount; ++row) {
    if (!(step.keptRows & (1u << row))) continue;
    // Whole-row copies: a byte-by-byte swap of the rows takes several times as long.
    const auto other = step.rows[row];
    step.rows[row] = grid[row];
    grid[row] = other;
  }
  if (!step.wholeBeat) return Stepped::kLoop;
  std::swap(step.settings, settings);
  return Stepped::kWholeBeat;
}

UndoHistory::Stepped UndoHistory::Undo(BeatGrid& grid, int32_t& barCount,
                                       BeatSettings& settings) noexcept {
  if (done_ == 0) return Stepped::kNothing;
  // With done_ at 3, undo takes step 2 and leaves done_ at 2, so a redo picks that same step.
  return Swap(At(--done_), grid, barCount, settings);
}

UndoHistory::Stepped UndoHistory::Redo(BeatGrid& grid, int32_t& barCount,
                                       BeatSettings& settings) noexcept {
  if (done_ == count_) return Stepped::kNothing;
  return Swap(At(done_++), grid, barCount, settings);
}

void UndoHistory::RenumberKits(std::span<const int32_t> placeOfKit) noexcept {
  // Runs to count_, not done_, because a redo can still bring back an undone step's kit.
  for (int index = 0; index < count_; ++index) {
    Step& step = At(index);
    if (!step.wholeBeat) continue;
    int32_t& kit = step.settings.kitIndex;
    const bool placed = kit >= 0 && static_cast<size_t>(kit) < placeOfKit.size();
    kit = placed && placeOfKit[kit] >= 0 ? placeOfKit[kit] : 0;
  }
}

}  // namespace tamboro
