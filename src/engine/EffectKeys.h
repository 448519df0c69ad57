#pragma once
// What the three held effects (stutter, reverse, flanger) do to the engine state when their key
// or button goes down and up. Changes of the state: the caller shows the buttons after them; no
// Qt, no allocation.

#include "engine/EngineState.h"

namespace tamboro {

enum class HeldEffect { kStutter, kReverse, kFlanger };

// The effect starts over the current bar. False when the reverse has no buffers of the bar's
// length yet: the caller makes them off the sound's path and arms the reverse with them.
bool EffectDown(EngineState& state, HeldEffect effect) noexcept;

// The stutter and the flanger stop; the reverse plays on to its end, released.
void EffectUp(EngineState& state, HeldEffect effect) noexcept;

// Both flangers made for the held flanger at the engine's rate, their lines cleared.
void SetUpFlangers(EngineState& state) noexcept;

}  // namespace tamboro
