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

// tickLengths and barLength from sampleRate, the transport's tempo and swing, then the delay
// times. The transport's tempo becomes the beat's when it does not round to it. A tempo of 0 or
// below keeps the previous timing.
void DeriveTickLengths(EngineState& state) noexcept;

// The tempo as a real number, as a leader gives it (between kLowestRealTempo and
// kHighestRealTempo): the ticks are measured from it, and the beat keeps the nearest integer
// tempo. False, and nothing changes, for a tempo outside. The delay times follow the integer.
inline constexpr double kLowestRealTempo = 20.0;
inline constexpr double kHighestRealTempo = 999.0;
bool SetRealTempo(EngineState& state, EngineHost& host, double bpm);

// Both delay lines' times from tempo and delayMode.
void UpdateDelayTimes(EngineState& state);

}  // namespace tamboro
