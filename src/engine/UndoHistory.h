#pragma once
// The loop's undo history: the last kDepth steps that changed the grid or the bar count, or
// replaced the whole beat (a new, loaded or imported beat). A step keeps the bar count and the
// rows it changes as they were before it, and a whole-beat step the beat's settings too;
// undoing it swaps them with the beat's, so the same record then holds what redoing it puts
// back. The memory of the grids is made with the history, so recording a step allocates nothing
// (keys and MIDI notes are recorded on the sound's path); a whole-beat step takes the settings
// its caller made, with the beat file's name copied beforehand, and gives back the ones it
// drops for the caller to free. Used inside changes of the state.

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "engine/BeatGrid.h"

namespace tamboro {

// What a whole-beat step keeps besides the grid and the bar count: the settings that travel
// with a beat, and the file it is saved to.
struct BeatSettings {
  int32_t tempo = 0;
  int32_t quantize = 0;
  bool metronomeOn = false;
  int32_t grooveIndex = 0;
  int32_t kitIndex = 0;
  bool overdriveOn = false;
  bool delayOn = false;
  std::array<bool, kPadCount> padEnabled{};
  std::string beatFile;
};

class UndoHistory {
 public:
  static constexpr int kDepth = 100;

  // What an undo or a redo changed.
  enum class Stepped { kNothing, kLoop, kWholeBeat };

  UndoHistory();

  // Opens a step, before it changes anything: the steps undone are dropped, and the oldest
  // when kDepth are kept.
  void Begin(int32_t barCount) noexcept;
  // Keeps a row as it is before the open step changes it (once a step; later calls do nothing).
  void KeepRow(const BeatGrid& grid, int row) noexcept;
  void KeepAllRows(const BeatGrid& grid) noexcept;
  // Opens a step that keeps the whole beat, before another beat replaces it: `settings` are
  // swapped into it, and hold what the step's slot held before (to be freed by the caller).
  void BeginWholeBeat(const BeatGrid& grid, int32_t barCount, BeatSettings& settings) noexcept;

  // Puts back the rows and the bar count (and after a whole-beat step `settings`) as they were
  // before the last step.
  Stepped Undo(BeatGrid& grid, int32_t& barCount, BeatSettings& settings) noexcept;
  // Does the last step undone again.
  Stepped Redo(BeatGrid& grid, int32_t& barCount, BeatSettings& settings) noexcept;

  // The kits were numbered anew: kit k of a whole-beat step becomes kit placeOfKit[k], the
  // first kit when placeOfKit has none for it (-1, or k beyond it).
  void RenumberKits(std::span<const int32_t> placeOfKit) noexcept;

  int UndoCount() const noexcept { return done_; }
  int RedoCount() const noexcept { return count_ - done_; }

 private:
  struct Step {
    int32_t barCount = 0;
    uint16_t keptRows = 0;  // bit r: rows[r] holds row r of the other side of the step
    bool wholeBeat = false;
    BeatGrid rows;
    BeatSettings settings;  // of the other side of a whole-beat step
  };
  Step& At(int index) noexcept { return steps_[(oldest_ + index) % kDepth]; }
  Step& Open(int32_t barCount) noexcept;
  static Stepped Swap(Step& step, BeatGrid& grid, int32_t& barCount,
                      BeatSettings& settings) noexcept;

  std::unique_ptr<Step[]> steps_;
  int oldest_ = 0;  // the slot of the oldest step kept
  int count_ = 0;   // steps kept, done and undone
  int done_ = 0;    // steps done: the first done_ of count_
};

}  // namespace tamboro
