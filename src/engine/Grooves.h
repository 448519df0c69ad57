#pragma once
// The groove table and the tempo-to-tick timing.

#include "engine/EngineHost.h"
#include "engine/EngineState.h"

namespace tamboro {

// Fills the ten rows of `grooves`. Once at start-up, before anything reads them.
void BuildGrooveTable(EngineState& state);

// Applies groove `index` (0..9): ticks per bar and beat, swing, then ComputeTickLengths.
void SelectGroove(EngineState& state, EngineHost& host, int index);

// DeriveTickLengths, then host.RefreshDisplay(true, false).
void ComputeTickLengths(EngineState& state, EngineHost& host);

// tickLengths and barLength from sampleRate, tempo and swing, then the delay times. A tempo of
// 0 or below keeps the previous timing.
void DeriveTickLengths(EngineState& state) noexcept;

// Both delay lines' times from tempo and delayMode.
void UpdateDelayTimes(EngineState& state);

}  // namespace tamboro
