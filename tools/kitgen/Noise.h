#pragma once
// White noise from a fixed seed, so every build synthesizes the same bytes.

#include <cstdint>

namespace kitgen {

class TNoise {
 public:
  explicit TNoise(std::uint32_t seed);
  // Next value, uniform in -1..1.
  double Next();

 private:
  std::uint32_t state;
};

}  // namespace kitgen
