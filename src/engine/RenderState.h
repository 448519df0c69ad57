#pragma once
// What the rendering moves and plays: the held effects' switches, the transport and its timing,
// the voice pool, the effects' own state and the mix buffers. Moved by the rendering on the
// sound's path, and by changes of the state, which run there while the sound plays.
// Everything here is fixed in size.

#include <array>
#include <cstdint>

#include "effects/Delay.h"
#include "effects/Flanger.h"
#include "effects/Reverse.h"
#include "effects/Stutter.h"
#include "engine/Transport.h"

namespace tamboro {

constexpr int kVoiceCount = 128;
constexpr int kMaxTicksPerBar = 128;
constexpr int kMixAccumulatorSize = 4101;
constexpr int kMixBufferValues = 8193;  // int16 values: 4096 stereo frames and one spare

// One slot of the voice pool.
struct TVoice {
  bool active = false;
  int32_t sampleIndex = 0;
  double position = 0.0;
  double step = 0.0;
  double velocity = 0.0;
  int32_t fadeLeft = 0;  // frames of a choke's fade still to play; 0 while not choked
};

struct RenderState {
  // Held effects' switches.
  bool stutterOn = false;
  bool reverseArmed = false;
  bool reverseActive = false;
  bool reverseReleased = false;
  bool flangerOn = false;
  // Bit p - 1: pad p started a voice since the engine last published the pads that sounded.
  uint16_t padsSounded = 0;

  // Transport and timing.
  Transport transport;
  std::array<int32_t, kMaxTicksPerBar> tickLengths{};
  int32_t barLength = 0;
  int32_t ledCountdown = 0;
  bool barErasePending = false;
  bool noteCarriedOver = false;

  // Sound data.
  std::array<TVoice, kVoiceCount> voices{};
  TDelay delayLeft;
  TDelay delayRight;
  TFlanger flangerLeft;
  TFlanger flangerRight;
  TStutter stutter;
  TReverse reverse;

  // Mix buffers.
  std::array<int32_t, kMixAccumulatorSize> mixLeft{};
  std::array<int32_t, kMixAccumulatorSize> mixRight{};
  std::array<int16_t, kMixBufferValues> mixBuffer{};
};

}  // namespace tamboro
