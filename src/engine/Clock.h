#pragma once
// The sequencer clock: cuts each output block at tick boundaries and plays each tick.

#include "engine/EngineHost.h"
#include "engine/EngineState.h"

namespace tamboro {

// Renders the next bufferSize frames into mixBuffer, advancing the loop. Allocates nothing.
void RenderBlock(EngineState& state, EngineHost& host) noexcept;

// The work at the start of a tick: its length, metronome, lamps, grid notes, effect events.
void StepTick(EngineState& state, EngineHost& host) noexcept;

// Puts the loop back to bar 0, tick 0 with one StepTick, zeroes mixBuffer and clears both
// delay lines. The common part of rewinding and restarting the playback.
void ResetTransport(EngineState& state, EngineHost& host) noexcept;

}  // namespace tamboro
