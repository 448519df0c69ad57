/*
 * Turns hits and edit commands into changes of the grid, bar count, tempo and kit held in the
 * EngineState passed in. HitPad derives a cell from the transport's position, and Flam relies on
 * having been preceded by it, since it opens no undo step of its own. The other grid and bar edits
 * first open a step and hand the history whatever they are about to overwrite, which StepHistory
 * can later bring back. A changed tempo goes through ComputeTickLengths so that the tick lengths
 * follow it, while a kit change only stores an index.
 */
#include "engine/Recording.h"

#include <utility>

#include "engine/Grooves.h"
#include "engine/Mixer.h"
#include "engine/Rounding.h"

namespace tamboro {
namespace {

// A new bar starts as a copy of the first.
void CopyFirstBar(EngineState& s, int bar) noexcept {
  if (bar == 0) return;
  for (int t = 0; t < s.song.ticksPerBar; ++t) {
    const int column = bar * s.song.ticksPerBar + t;
    // A long bar count may reach past the grid's width, so the copy stops at the last column.
    if (column >= kGridColumns) break;
    for (int r = 0; r < kPadCount; ++r) s.song.beatGrid[r][column] = s.song.beatGrid[r][t];
  }
}

// The settings of a whole-beat step, each with its place in the song.
template <typename Visit>
void ForEachBeatSetting(Visit&& visit) {
  // Both the swap in StepHistory and the copy in KeepWholeBeat walk this list, so a setting
  // missing here is neither kept nor restored. Bar and beat lengths are absent because
  // SelectGroove sets them again from grooveIndex.
  visit(&BeatSettings::tempo, &Song::tempo);
  visit(&BeatSettings::quantize, &Song::quantize);
  visit(&BeatSettings::metronomeOn, &Song::metronomeOn);
  visit(&BeatSettings::grooveIndex, &Song::grooveIndex);
  visit(&BeatSettings::kitIndex, &Song::kitIndex);
  visit(&BeatSettings::overdriveOn, &Song::overdriveOn);
  visit(&BeatSettings::delayOn, &Song::delayOn);
  visit(&BeatSettings::padEnabled, &Song::padEnabled);
  visit(&BeatSettings::beatFile, &Song::currentBeatFile);
}

void SwapSettings(EngineState& s, BeatSettings& settings) noexcept {
  ForEachBeatSetting([&](auto field, auto place) { std::swap(settings.*field, s.song.*place); });
}

// The beat's settings are lent to the history for the step and taken back, moved, not copied.
bool StepHistory(EngineState& s, EngineHost& host, bool redo) {
  BeatSettings settings;
  SwapSettings(s, settings);
  const UndoHistory::Stepped stepped =
      redo ? s.undo.Redo(s.song.beatGrid, s.song.barCount, settings)
           : s.undo.Undo(s.song.beatGrid, s.song.barCount, settings);
  // Whatever the history left in `settings` becomes the song's again, so this second swap must run
  // whether or not a step was found.
  SwapSettings(s, settings);
  if (stepped == UndoHistory::Stepped::kWholeBeat) {
    // The restored kit index may exceed the kits loaded now; it then falls back to the first.
    if (s.song.kitIndex < 0 || s.song.kitIndex >= s.kits->kitCount) s.song.kitIndex = 0;
    // Runs after the swap, since the tick lengths are computed from the restored tempo as well as
    // the groove.
    SelectGroove(s, host, s.song.grooveIndex);
    host.RefreshDisplay(true, true);
  }
  return stepped != UndoHistory::Stepped::kNothing;
}

}  // namespace

Hit HitPad(EngineState& s, int pad, double velocity) noexcept {
  Hit hit;
  // Not recording, the hit only sounds: the beat, its mutes and its history stay as they are.
  if (!s.recording) {
    TriggerVoice(s, pad, velocity);
    hit.column = -1;
    return hit;
  }
  const int row = pad - 1;
  const int loopTicks = s.song.barCount * s.song.ticksPerBar;
  const int t = s.song.quantize > 0
                    ? static_cast<int>(NearestQuotient(s.render.transport.tick, s.song.quantize)) *
                          s.song.quantize
                    : s.render.transport.tick;
  // The bar playing may lie beyond a loop that was just shortened: the hit goes to its
  // place modulo the loop, never into (or erasing) a bar outside it.
  const int playingBar =
      s.song.barCount > 0 ? s.render.transport.bar % s.song.barCount : s.render.transport.bar;
  // With one bar of 128 ticks and quantize 32, a hit at tick 120 rounds to 128, so bar becomes 1
  // and is set back to 0, and the cell written is column 0. With two bars the same hit in the
  // first stays at column 128, the start of the second.
  int pos = t + playingBar * s.song.ticksPerBar;
  int bar = s.song.ticksPerBar > 0 ? pos / s.song.ticksPerBar : 0;
  if (bar > playingBar) {
    s.render.noteCarriedOver = true;
    if (pos >= loopTicks - 1) bar = 0;
  }
  s.undo.Begin(s.song.barCount);
  // The row is kept before the erase and the write below, so undo brings back both.
  s.undo.KeepRow(s.song.beatGrid, row);
  if (s.render.barErasePending) {
    const int first = bar * s.song.ticksPerBar;
    for (int column = first; column < first + s.song.ticksPerBar && column < kGridColumns; ++column)
      s.song.beatGrid[row][column] = kEmptyCell;
    s.render.barErasePending = false;
  }
  // Must come before TriggerVoice, which starts nothing for a disabled pad.
  if (!s.song.padEnabled[row]) {
    s.song.padEnabled[row] = true;
    hit.padSwitchedOn = true;
  }
  TriggerVoice(s, pad, velocity);
  if (pos >= loopTicks) pos = 0;
  s.song.beatGrid[row][pos] = static_cast<uint8_t>(pad);
  hit.column = pos;
  return hit;
}

void Flam(EngineState& s, int pad, int column) noexcept {
  if (!s.recording || column < 0) return;
  const int loopTicks = s.song.barCount * s.song.ticksPerBar;
  int pos = column;
  for (int grace = 0; grace < 2; ++grace) {
    pos -= 2;
    // In a loop of 128 ticks, a hit at column 2 puts its grace notes at 0 and 126.
    if (pos < 0) pos += loopTicks;
    s.song.beatGrid[pad - 1][pos] = static_cast<uint8_t>(pad);
  }
}

void TogglePad(EngineState& s, int pad) noexcept {
  s.song.padEnabled[pad - 1] = !s.song.padEnabled[pad - 1];
}

void ClearBeat(EngineState& s) noexcept {
  s.undo.Begin(s.song.barCount);
  s.undo.KeepAllRows(s.song.beatGrid);
  for (auto& row : s.song.beatGrid) row.fill(kEmptyCell);
}

bool Undo(EngineState& s, EngineHost& host) { return StepHistory(s, host, false); }

bool Redo(EngineState& s, EngineHost& host) { return StepHistory(s, host, true); }

void KeepWholeBeat(EngineState& s, BeatSettings& kept) noexcept {
  // The name fits the copy made beforehand: assigning it allocates nothing.
  ForEachBeatSetting([&](auto field, auto place) { kept.*field = s.song.*place; });
  s.undo.BeginWholeBeat(s.song.beatGrid, s.song.barCount, kept);
}

BeatSettings SettingsToKeep(const EngineState& s) {
  BeatSettings kept;
  // Only the name is filled in here, so that its storage exists; KeepWholeBeat overwrites every
  // listed setting.
  kept.beatFile = s.song.currentBeatFile;
  return kept;
}

void RemoveBar(EngineState& s) noexcept {
  if (s.song.barCount <= 1) return;
  // The dropped bar's cells stay in the grid, so the count is all the step has to hold.
  s.undo.Begin(s.song.barCount);
  --s.song.barCount;
}

void AddBar(EngineState& s) noexcept {
  if (s.song.barCount >= kMaxBars) return;
  s.undo.Begin(s.song.barCount);
  // CopyFirstBar overwrites the new bar's columns, so their old cells are kept first.
  s.undo.KeepAllRows(s.song.beatGrid);
  ++s.song.barCount;
  CopyFirstBar(s, s.song.barCount - 1);
}

void CycleBars(EngineState& s) noexcept {
  if (s.song.barCount > kMaxBars - 1) {
    s.undo.Begin(s.song.barCount);
    s.song.barCount = 1;
  } else {
    AddBar(s);
  }
}

void StepTempo(EngineState& s, EngineHost& host, int step) {
  if (step < 0 && s.song.tempo > 50) --s.song.tempo;
  if (step > 0 && s.song.tempo < 500) ++s.song.tempo;
  ComputeTickLengths(s, host);
}

void CycleTempo(EngineState& s, EngineHost& host) {
  // 199 still steps to 209, while 200 goes back to 70.
  s.song.tempo = s.song.tempo > 199 ? 70 : s.song.tempo + 10;
  ComputeTickLengths(s, host);
}

void TapTempo(EngineState& s, EngineHost& host, int32_t nowMs) {
  s.tapTimes[s.tapIndex] = nowMs;
  if (++s.tapIndex > 3) s.tapIndex = 0;
  // The timer wraps like a 32-bit counter, so the span is taken modulo 2^32.
  const int32_t sum = static_cast<int32_t>(static_cast<uint32_t>(s.tapTimes[3]) -
                                           static_cast<uint32_t>(s.tapTimes[0]));
  const int32_t mean = sum / 3;
  // The span is positive only once the fourth slot is newer than the first, so a tap that has just
  // restarted the round leaves the tempo alone. Taps at 0, 500, 1000 and 1500 ms give a mean of
  // 500 and a tempo of 120. The lower bound also keeps the division from zero.
  if (mean > 0 && mean < 3000) {
    s.song.tempo = 60000 / mean;
    ComputeTickLengths(s, host);
  }
}

void SelectKitOfDigit(EngineState& s, int digit) noexcept {
  s.song.kitIndex = digit == 0 ? 9 : digit - 1;
  if (s.song.kitIndex >= s.kits->kitCount) s.song.kitIndex = 0;
}

void NextKit(EngineState& s) noexcept {
  // With no kit loaded the comparison fails and the index is 0.
  s.song.kitIndex = s.song.kitIndex < s.kits->kitCount - 1 ? s.song.kitIndex + 1 : 0;
}

int32_t NextQuantize(int32_t quantize) noexcept {
  switch (quantize) {
    case 0:
      return 8;
    case 8:
      return 16;
    case 16:
      return 32;
    case 32:
      return 0;
    default:
      return quantize;
  }
}

}  // namespace tamboro
