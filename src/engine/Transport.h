#pragma once
// Where the loop is and how it moves: the frame position, the musical position (the bar of the
// loop, the tick of the bar and the frames to the next tick), the tempo the ticks are measured
// from, and whether the loop rolls. On the sound's path, and changed by changes of the state.

#include <cstdint>

namespace tamboro {

enum class TransportState : uint8_t { stopped, rolling };

struct Transport {
  TransportState state = TransportState::rolling;
  uint64_t frame = 0;  // frames rolled since the loop last started from its first tick
  int32_t bar = 0;
  int32_t tick = 0;
  int32_t tickFramesLeft = 0;
  // Beats per minute. It rounds to the beat's own (integer) tempo; a tempo given from outside
  // may lie between two integers.
  double bpm = 0.0;

  bool Rolling() const noexcept { return state == TransportState::rolling; }
};

}  // namespace tamboro
