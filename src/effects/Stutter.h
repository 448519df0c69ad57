#pragma once
// The stutter: every four ticks it grabs a short piece of the mix and repeats it until the
// next grab. One for both channels; its state lives in the engine state and is worked on the
// rendering thread only, without allocating.

#include <array>
#include <cstdint>

#include "engine/FramesAtRate.h"

namespace tamboro {

struct EngineState;

struct TStutter {
  static constexpr int kMinSize = 16;
  // The longest piece in frames at 44100 Hz; it lasts as long at every rate, so the ring holds
  // it at the highest.
  static constexpr int kMaxSize = 8192;
  static constexpr int kRingSize = FramesAtRate(kMaxSize, kMaxSampleRate) + 1;

  std::array<int32_t, kRingSize> ringLeft{};
  std::array<int32_t, kRingSize> ringRight{};
  int32_t size = 128;    // frames of the piece
  int32_t captured = 0;  // frames grabbed so far; complete when captured >= size
  int32_t playPos = 0;   // 0 .. size - 1, advances every frame
};

// Piece length nearest(frames / divisor) held to 16 frames and kMaxSize's time at the engine's
// rate; the grab starts again.
void StutterStart(EngineState& state, int frames, int divisor) noexcept;

// Grab a new piece; the ring's read position keeps cycling.
void StutterRestart(EngineState& state) noexcept;

// Grabs (at half level, fading near the ring's end) or repeats `count` frames in place.
void StutterProcess(EngineState& state, int32_t* left, int32_t* right, int count) noexcept;

}  // namespace tamboro
