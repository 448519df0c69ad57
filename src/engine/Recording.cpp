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
  for (int t = 0; t < s.ticksPerBar; ++t) {
    const int column = bar * s.ticksPerBar + t;
    if (column >= kGridColumns) break;
    for (int r = 0; r < kPadCount; ++r) s.beatGrid[r][column] = s.beatGrid[r][t];
  }
}

// The settings of a whole-beat step, each with its place in the engine.
template <typename Visit>
void ForEachBeatSetting(Visit&& visit) {
  visit(&BeatSettings::tempo, &EngineState::tempo);
  visit(&BeatSettings::quantize, &EngineState::quantize);
  visit(&BeatSettings::metronomeOn, &EngineState::metronomeOn);
  visit(&BeatSettings::grooveIndex, &EngineState::grooveIndex);
  visit(&BeatSettings::kitIndex, &EngineState::kitIndex);
  visit(&BeatSettings::overdriveOn, &EngineState::overdriveOn);
  visit(&BeatSettings::delayOn, &EngineState::delayOn);
  visit(&BeatSettings::padEnabled, &EngineState::padEnabled);
  visit(&BeatSettings::beatFile, &EngineState::currentBeatFile);
}

void SwapSettings(EngineState& s, BeatSettings& settings) noexcept {
  ForEachBeatSetting([&](auto field, auto place) { std::swap(settings.*field, s.*place); });
}

// The beat's settings are lent to the history for the step and taken back, moved, not copied.
bool StepHistory(EngineState& s, EngineHost& host, bool redo) {
  BeatSettings settings;
  SwapSettings(s, settings);
  const UndoHistory::Stepped stepped = redo ? s.undo.Redo(s.beatGrid, s.barCount, settings)
                                            : s.undo.Undo(s.beatGrid, s.barCount, settings);
  SwapSettings(s, settings);
  if (stepped == UndoHistory::Stepped::kWholeBeat) {
    if (s.kitIndex < 0 || s.kitIndex >= s.kits->kitCount) s.kitIndex = 0;
    SelectGroove(s, host, s.grooveIndex);
    host.RefreshDisplay(true, true);
  }
  return stepped != UndoHistory::Stepped::kNothing;
}

}  // namespace

Hit HitPad(EngineState& s, int pad, double velocity) noexcept {
  Hit hit;
  const int row = pad - 1;
  const int loopTicks = s.barCount * s.ticksPerBar;
  const int t = s.quantize > 0
                    ? static_cast<int>(NearestQuotient(s.transport.tick, s.quantize)) * s.quantize
                    : s.transport.tick;
  // The bar playing may lie beyond a loop that was just shortened: the hit goes to its
  // place modulo the loop, never into (or erasing) a bar outside it.
  const int playingBar = s.barCount > 0 ? s.transport.bar % s.barCount : s.transport.bar;
  int pos = t + playingBar * s.ticksPerBar;
  int bar = s.ticksPerBar > 0 ? pos / s.ticksPerBar : 0;
  if (bar > playingBar) {
    s.noteCarriedOver = true;
    if (pos >= loopTicks - 1) bar = 0;
  }
  s.undo.Begin(s.barCount);
  s.undo.KeepRow(s.beatGrid, row);
  if (s.barErasePending) {
    const int first = bar * s.ticksPerBar;
    for (int column = first; column < first + s.ticksPerBar && column < kGridColumns; ++column)
      s.beatGrid[row][column] = kEmptyCell;
    s.barErasePending = false;
  }
  if (!s.padEnabled[row]) {
    s.padEnabled[row] = true;
    hit.padSwitchedOn = true;
  }
  TriggerVoice(s, pad, velocity);
  if (pos >= loopTicks) pos = 0;
  s.beatGrid[row][pos] = static_cast<uint8_t>(pad);
  hit.column = pos;
  return hit;
}

void Flam(EngineState& s, int pad, int column) noexcept {
  const int loopTicks = s.barCount * s.ticksPerBar;
  int pos = column;
  for (int grace = 0; grace < 2; ++grace) {
    pos -= 2;
    if (pos < 0) pos += loopTicks;
    s.beatGrid[pad - 1][pos] = static_cast<uint8_t>(pad);
  }
}

void TogglePad(EngineState& s, int pad) noexcept { s.padEnabled[pad - 1] = !s.padEnabled[pad - 1]; }

void ClearBeat(EngineState& s) noexcept {
  s.undo.Begin(s.barCount);
  s.undo.KeepAllRows(s.beatGrid);
  for (auto& row : s.beatGrid) row.fill(kEmptyCell);
}

bool Undo(EngineState& s, EngineHost& host) { return StepHistory(s, host, false); }

bool Redo(EngineState& s, EngineHost& host) { return StepHistory(s, host, true); }

void KeepWholeBeat(EngineState& s, BeatSettings& kept) noexcept {
  // The name fits the copy made beforehand: assigning it allocates nothing.
  ForEachBeatSetting([&](auto field, auto place) { kept.*field = s.*place; });
  s.undo.BeginWholeBeat(s.beatGrid, s.barCount, kept);
}

BeatSettings SettingsToKeep(const EngineState& s) {
  BeatSettings kept;
  kept.beatFile = s.currentBeatFile;
  return kept;
}

void RemoveBar(EngineState& s) noexcept {
  if (s.barCount <= 1) return;
  s.undo.Begin(s.barCount);
  --s.barCount;
}

void AddBar(EngineState& s) noexcept {
  if (s.barCount >= kMaxBars) return;
  s.undo.Begin(s.barCount);
  s.undo.KeepAllRows(s.beatGrid);
  ++s.barCount;
  CopyFirstBar(s, s.barCount - 1);
}

void CycleBars(EngineState& s) noexcept {
  if (s.barCount > kMaxBars - 1) {
    s.undo.Begin(s.barCount);
    s.barCount = 1;
  } else {
    AddBar(s);
  }
}

void StepTempo(EngineState& s, EngineHost& host, int step) {
  if (step < 0 && s.tempo > 50) --s.tempo;
  if (step > 0 && s.tempo < 500) ++s.tempo;
  ComputeTickLengths(s, host);
}

void CycleTempo(EngineState& s, EngineHost& host) {
  s.tempo = s.tempo > 199 ? 70 : s.tempo + 10;
  ComputeTickLengths(s, host);
}

void TapTempo(EngineState& s, EngineHost& host, int32_t nowMs) {
  s.tapTimes[s.tapIndex] = nowMs;
  if (++s.tapIndex > 3) s.tapIndex = 0;
  // The timer wraps like a 32-bit counter, so the span is taken modulo 2^32.
  const int32_t sum = static_cast<int32_t>(static_cast<uint32_t>(s.tapTimes[3]) -
                                           static_cast<uint32_t>(s.tapTimes[0]));
  const int32_t mean = sum / 3;
  if (mean > 0 && mean < 3000) {
    s.tempo = 60000 / mean;
    ComputeTickLengths(s, host);
  }
}

void SelectKitOfDigit(EngineState& s, int digit) noexcept {
  s.kitIndex = digit == 0 ? 9 : digit - 1;
  if (s.kitIndex >= s.kits->kitCount) s.kitIndex = 0;
}

void NextKit(EngineState& s) noexcept {
  s.kitIndex = s.kitIndex < s.kits->kitCount - 1 ? s.kitIndex + 1 : 0;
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
