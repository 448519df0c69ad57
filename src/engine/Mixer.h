#pragma once
// The voice pool and the mixer with its effect chain.

#include "engine/EngineState.h"

namespace tamboro {

// Whether a voice may start on this sample: it holds at least one frame and a positive rate
// ratio (an entry whose file was missing or rejected holds nothing).
bool SampleCanSound(const TSample& sample) noexcept;

// pad 1..9 plays that pad of the selected kit; pad 0 plays the metronome sample. A disabled
// pad, an entry that holds no sample, or a full voice pool starts nothing.
void TriggerVoice(EngineState& state, int pad, double velocity) noexcept;

// Mixes the next `frames` frames (offset + frames <= 4096) into mixBuffer from frame `offset`
// on: voices, overdrive, stutter, flanger, reverse, delay, then the metronome, clipped to 16 bits.
void MixSlice(EngineState& state, int frames, int offset) noexcept;

}  // namespace tamboro
