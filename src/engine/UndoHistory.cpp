/*
 * Keeps the steps in a ring of preallocated slots, addressed by age from oldest_. The done steps
 * come first and the undone ones follow, so Undo and Redo just move done_ across one record and
 * swap its contents with the live grid and bar count.
 */
#include "engine/UndoHistory.h"

#include <utility>

namespace tamboro {

// Value-initialized, so every page is in memory before the engine thread records into it.
UndoHistory::UndoHistory() : steps_(std::make_unique<Step[]>(kDepth)) {}

void UndoHistory::Begin(int32_t barCount) noexcept {
  count_ = done_;
  // When full, the new step takes the slot the oldest one gives up: index 99 from the advanced
  // oldest_ is that same slot modulo 100.
  if (count_ == kDepth) {
    oldest_ = (oldest_ + 1) % kDepth;
    --count_;
    --done_;
  }
  Step& step = At(count_);
  step.barCount = barCount;
  // A reused slot still holds old rows; clearing the bits makes Swap ignore them.
  step.keptRows = 0;
  ++count_;
  ++done_;
}

void UndoHistory::KeepRow(const BeatGrid& grid, int row) noexcept {
  if (done_ == 0) return;
  Step& step = At(done_ - 1);
  const auto bit = static_cast<uint16_t>(1u << row);
  if (step.keptRows & bit) return;
  step.rows[row] = grid[row];
  step.keptRows |= bit;
}

void UndoHistory::KeepAllRows(const BeatGrid& grid) noexcept {
  for (int row = 0; row < kPadCount; ++row) KeepRow(grid, row);
}

void UndoHistory::Swap(Step& step, BeatGrid& grid, int32_t& barCount) noexcept {
  std::swap(step.barCount, barCount);
  for (int row = 0; row < kPadCount; ++row) {
    if (!(step.keptRows & (1u << row))) continue;
    // Whole-row copies: a byte-by-byte swap of the rows takes several times as long.
    const auto other = step.rows[row];
    step.rows[row] = grid[row];
    grid[row] = other;
  }
}

bool UndoHistory::Undo(BeatGrid& grid, int32_t& barCount) noexcept {
  if (done_ == 0) return false;
  Swap(At(--done_), grid, barCount);
  return true;
}

bool UndoHistory::Redo(BeatGrid& grid, int32_t& barCount) noexcept {
  if (done_ == count_) return false;
  Swap(At(done_++), grid, barCount);
  return true;
}

void UndoHistory::Clear() noexcept {
  count_ = 0;
  done_ = 0;
}

}  // namespace tamboro
