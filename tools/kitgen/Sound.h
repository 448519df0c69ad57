#pragma once
// A mono sound as the instruments synthesize it: one float a frame at the kit's rate.

#include <cmath>
#include <cstddef>
#include <vector>

namespace kitgen {

using TSound = std::vector<float>;

// Calls voice(t) for every frame of a sound `seconds` long, t being the frame's time in seconds.
template <typename Voice>
TSound Synthesize(double seconds, double rate, Voice&& voice) {
  const auto frames = static_cast<std::size_t>(std::lround(seconds * rate));
  TSound sound(frames);
  for (std::size_t i = 0; i < frames; ++i) sound[i] = static_cast<float>(voice(i / rate));
  return sound;
}

}  // namespace kitgen
