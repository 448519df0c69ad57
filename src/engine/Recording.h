#pragma once
// The recording rules: what a hit, a flam, a mute, CLEAR, undo and the loop's tempo, bar and
// quantize steps do to the engine state. Keys, clicks and MIDI notes all come here, on whichever
// thread delivers them, inside a change of the state (on the sound's path while it plays); the
// caller shows what changed. Every change of the grid or the bar count is recorded here as one
// step of the state's undo history. No Qt, no allocation.

#include <cstdint>

#include "engine/EngineHost.h"
#include "engine/EngineState.h"

namespace tamboro {

struct Hit {
  int column = 0;              // the grid column written; -1 when not recording
  bool padSwitchedOn = false;  // the pad was muted: the hit switched it on
};

// Plays pad `pad` (1..9) at `velocity` and records it at the clock's position, rounded to the
// quantize grid. The first hit of the pass erases the pad's row in the bar it lands in; a hit
// rounded past the bar's end goes to the next bar (the loop's first at its end). While the
// state is not recording, the hit only plays (a muted pad stays muted and silent).
Hit HitPad(EngineState& state, int pad, double velocity) noexcept;

// A flam after HitPad wrote `column`: two grace notes 2 and 4 ticks before it, wrapping round
// the loop; nothing while not recording. They belong to the hit's undo step, which keeps the pad's
// row.
void Flam(EngineState& state, int pad, int column) noexcept;

// Mutes or unmutes a pad.
void TogglePad(EngineState& state, int pad) noexcept;

// The CLEAR button: every cell empty, as one step.
void ClearBeat(EngineState& state) noexcept;

// Undoes the last step, or does the last one undone again: the grid's cells and the bar count
// come back as they were, while the loop plays on; after a whole-beat step the beat's settings
// too, with its groove's timing, and the display is refreshed. False when there is none.
bool Undo(EngineState& state, EngineHost& host);
bool Redo(EngineState& state, EngineHost& host);

// Opens the undo step of a new, loaded or imported beat, before it replaces the beat: the
// grid, the bars, the settings that travel with a beat and its file name. `kept` comes from
// SettingsToKeep, made off the sound's path before the change; after it, `kept` holds what the
// history let go of, to be freed off the path too.
void KeepWholeBeat(EngineState& state, BeatSettings& kept) noexcept;
BeatSettings SettingsToKeep(const EngineState& state);

// One bar less or more, within 1..kMaxBars; the new bar is a copy of the first. A key that
// changes nothing (at 1 or kMaxBars) is no step.
void RemoveBar(EngineState& state) noexcept;
void AddBar(EngineState& state) noexcept;
// The bar label's click: one bar more, from kMaxBars back to 1.
void CycleBars(EngineState& state) noexcept;

// The tempo one down or up (50..500), and the tempo label's click (+10, above 200 back to 70).
void StepTempo(EngineState& state, EngineHost& host, int step);
void CycleTempo(EngineState& state, EngineHost& host);

// A tap of the tempo key at `nowMs`, a millisecond timer that wraps like a 32-bit counter: the
// tempo follows the mean interval of the last four taps when it lies within 0..3 s.
void TapTempo(EngineState& state, EngineHost& host, int32_t nowMs);

// Digit key `digit` (0..9): kits 1..9, 0 the tenth; a kit that is not loaded plays as the first.
void SelectKitOfDigit(EngineState& state, int digit) noexcept;
// The kit label's click: the next loaded kit, after the last the first.
void NextKit(EngineState& state) noexcept;

// The quantize step after `quantize`: 0 → 8 → 16 → 32 → 0; any other step stays.
int32_t NextQuantize(int32_t quantize) noexcept;

}  // namespace tamboro
