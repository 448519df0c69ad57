#pragma once
// The rates the engine renders at, and lengths first fixed in frames at 44100 Hz turned into
// frames of another rate, so that they last as long in seconds.

#include <cstdint>

#include "engine/Rounding.h"

namespace tamboro {

constexpr int32_t kFileSampleRate = 44100;  // exports, tamboro-cli and the start-up
constexpr int32_t kMinSampleRate = 8000;
constexpr int32_t kMaxSampleRate = 192000;

// Frames at `rate` lasting as long as `frames` at 44100: nearest(frames × rate / 44100), a tie
// to even; `frames` itself at 44100.
constexpr int64_t FramesAtRate(int64_t frames, int32_t rate) noexcept {
  return NearestQuotient(frames * rate, kFileSampleRate);
}

}  // namespace tamboro
