#pragma once
// The rate the engine renders at, and every value that follows from it. Files (exports, stems,
// tamboro-cli render) are made at 44100 Hz; live play runs at the device's rate. Times that were
// first fixed in frames at 44100 (the choke's fade, the delay's longest echo, the stutter's
// longest piece) keep their length in seconds at every rate.

#include <cstdint>

#include "engine/EngineState.h"
#include "engine/FramesAtRate.h"

namespace tamboro {

// How far a voice of a sample recorded at `fileRate` moves through it per output frame.
float SampleRatio(int32_t fileRate, int32_t sampleRate) noexcept;

// The frames of a choke's fade at `sampleRate` (kChokeFadeFrames at 44100), at least 1.
int32_t ChokeFadeFrames(int32_t sampleRate) noexcept;

// Makes `rate` the engine's rate: sampleRate, the tick lengths and bar length (when a tempo is
// set), both delay lines (made anew, empty, for the longest echo at this rate) and times, every
// sample's ratio (all kits and the metronome), the steps and fades of sounding voices, and the
// flangers while held. The transport's counters (frames left of the tick) stay: the caller
// rewinds before the sound starts. Nothing changes for the rate in force. Called while no sound
// is rendered (it may allocate the delay lines); false, changing nothing, for a rate outside
// kMinSampleRate..kMaxSampleRate. The reverse's buffers follow the bar length when it is armed.
[[nodiscard]] bool SetSampleRate(EngineState& state, int32_t rate);

}  // namespace tamboro
