/*
 * One pass fades, pans and tracks the highest level in double precision. A second pass scales to
 * float, because the gain is known only once all the output samples have been seen.
 */
#include "Mastering.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace kitgen {

std::vector<float> Master(const TSound& sound, double rate, double pan, int channels) {
  const std::size_t frames = sound.size();
  const std::size_t fade = std::min(frames, static_cast<std::size_t>(0.005 * rate));
  // Pan -1 gives gains 1 and 0, and 0 gives 0.707 on both sides, so the summed power stays
  // constant.
  const double angle = (std::clamp(pan, -1.0, 1.0) + 1.0) * std::numbers::pi / 4;
  const double gains[2] = {std::cos(angle), std::sin(angle)};

  std::vector<double> mixed(frames * channels);
  double peak = 0;
  for (std::size_t i = 0; i < frames; ++i) {
    double value = sound[i];
    const std::size_t remaining = frames - i;
    // The last frame has remaining 1 and becomes exactly 0. A fade of 0 never gets here, so
    // nothing divides by it.
    if (remaining <= fade) {
      value *= 0.5 - 0.5 * std::cos(std::numbers::pi * (remaining - 1) / fade);
    }
    for (int c = 0; c < channels; ++c) {
      const double out = channels == 1 ? value : value * gains[c % 2];
      mixed[i * channels + c] = out;
      peak = std::max(peak, std::fabs(out));
    }
  }
  const double gain = peak > 0 ? std::pow(10.0, kPeakDb / 20) / peak : 0.0;
  std::vector<float> out(mixed.size());
  std::transform(mixed.begin(), mixed.end(), out.begin(),
                 [gain](double v) { return static_cast<float>(v * gain); });
  return out;
}

}  // namespace kitgen
