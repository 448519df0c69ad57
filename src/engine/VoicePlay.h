#pragma once
// Playing one voice into the sums of a slice: which frames of its sample it reads and how, and
// when it stops. The loops that do the arithmetic are those of the instruction set in use.

#include "engine/EngineState.h"

namespace tamboro {

// A slice's sums: one per frame for mono voices, left/right pairs for stereo voices. The mixer
// adds the mono sum to both sides afterwards, so a mono voice's frame costs one addition.
struct SliceSums {
  int32_t* mono;
  int32_t* stereo;
};

// The last frame index of a sample; -1 when it has no frame.
int32_t LastFrame(const TSample& sample) noexcept;

// Adds `frames` frames of the voice at `gain` (fewer when it ends), reading with interpolation
// when its step is not 1 or `interpolateAlways`; moves its position on and frees its slot once
// the position passes the last frame.
void PlayVoice(const EngineState& state, TVoice& voice, double gain, bool interpolateAlways,
               SliceSums sums, int frames) noexcept;

}  // namespace tamboro
