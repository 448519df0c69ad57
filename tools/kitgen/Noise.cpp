#include "Noise.h"

namespace kitgen {

// xorshift32 never leaves the zero state, so a zero seed is replaced.
TNoise::TNoise(std::uint32_t seed) : state(seed != 0 ? seed : 0x9E3779B9u) {}

double TNoise::Next() {
  state ^= state << 13;
  state ^= state >> 17;
  state ^= state << 5;
  return static_cast<double>(state) / 2147483648.0 - 1.0;
}

}  // namespace kitgen
