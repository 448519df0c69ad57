#pragma once
// The voice pool and the mixer with its effect chain.

#include "engine/EngineState.h"

namespace tamboro {

// pad 1..9 plays that pad of the selected kit; pad 0 plays the metronome sample.
void TriggerVoice(EngineState& state, int pad, double velocity) noexcept;

// Mixes the next `frames` frames into mixBuffer from frame `offset` on.
void MixSlice(EngineState& state, int frames, int offset) noexcept;

}  // namespace tamboro
