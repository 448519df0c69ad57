#pragma once
// The sequencer clock: cuts each output block at tick boundaries and plays each tick.

#include <algorithm>

#include "engine/EngineHost.h"
#include "engine/EngineState.h"

namespace tamboro {

// Renders the next `frames` frames (1 to kMaxBufferSize) into the start of mixBuffer,
// advancing the loop while the transport rolls; stopped, the voices ring out and the loop
// stays. The same sound comes out however a stretch is cut into calls. Allocates nothing.
void RenderFrames(EngineState& state, EngineHost& host, int frames) noexcept;

// The frames of one rendered block: bufferSize, bounded by what mixBuffer holds, whatever a
// settings file or a test put there. Whoever hands mixBuffer on takes this many frames.
inline int BlockFrames(const EngineState& state) noexcept {
  return std::clamp(state.bufferSize, 1, kMaxBufferSize);
}

// Renders the next BlockFrames(state) frames: the blocks of an export.
inline void RenderBlock(EngineState& state, EngineHost& host) noexcept {
  RenderFrames(state, host, BlockFrames(state));
}

// The work at the start of a tick: its length, metronome, lamps, grid notes, effect events.
void StepTick(EngineState& state, EngineHost& host) noexcept;

// The loop stops where it is (what sounds rings out), and rolls on from there.
void StopTransport(EngineState& state) noexcept;
void StartTransport(EngineState& state) noexcept;

// The loop goes on from tick `tick` of bar `bar` (of the loop, modulo its bars), which is played
// at once (StepTick); the frame position is where that tick lies from the loop's start.
void LocateTransport(EngineState& state, EngineHost& host, int bar, int tick) noexcept;

// Puts the loop back to bar 0, tick 0 (frame 0) with one StepTick, zeroes mixBuffer and clears both
// delay lines. The common part of rewinding and restarting the playback.
void ResetTransport(EngineState& state, EngineHost& host) noexcept;

}  // namespace tamboro
