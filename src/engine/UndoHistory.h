#pragma once
// The loop's undo history: the last kDepth steps that changed the grid or the bar count. A step
// keeps the bar count and the rows it changes as they were before it; undoing it swaps them with
// the grid's, so the same record then holds what redoing it puts back. The memory is made with
// the history, so recording a step allocates nothing (MIDI notes are recorded on the engine
// thread). Used under the engine lock.

#include <cstdint>
#include <memory>

#include "engine/BeatGrid.h"

namespace tamboro {

class UndoHistory {
 public:
  static constexpr int kDepth = 100;

  UndoHistory();

  // Opens a step, before it changes anything: the steps undone are dropped, and the oldest
  // when kDepth are kept.
  void Begin(int32_t barCount) noexcept;
  // Keeps a row as it is before the open step changes it (once a step; later calls do nothing).
  void KeepRow(const BeatGrid& grid, int row) noexcept;
  void KeepAllRows(const BeatGrid& grid) noexcept;

  // Puts back the rows and the bar count as they were before the last step; false when none.
  bool Undo(BeatGrid& grid, int32_t& barCount) noexcept;
  // Does the last step undone again; false when none.
  bool Redo(BeatGrid& grid, int32_t& barCount) noexcept;
  // Forgets every step: a new beat.
  void Clear() noexcept;

  int UndoCount() const noexcept { return done_; }
  int RedoCount() const noexcept { return count_ - done_; }

 private:
  struct Step {
    int32_t barCount = 0;
    uint16_t keptRows = 0;  // bit r: rows[r] holds row r of the other side of the step
    BeatGrid rows;
  };
  Step& At(int index) noexcept { return steps_[(oldest_ + index) % kDepth]; }
  static void Swap(Step& step, BeatGrid& grid, int32_t& barCount) noexcept;

  std::unique_ptr<Step[]> steps_;
  int oldest_ = 0;  // the slot of the oldest step kept
  int count_ = 0;   // steps kept, done and undone
  int done_ = 0;    // steps done: the first done_ of count_
};

}  // namespace tamboro
