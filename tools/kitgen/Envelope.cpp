/*
 * Computes each envelope or pitch value from the time alone, with no state, so callers may ask for
 * times in any order.
 */
#include "Envelope.h"

#include <cmath>

namespace kitgen {

// ln(1000): the natural-log distance of -60 dB.
constexpr double kSixtyDb = 6.907755278982137;

double Decay(double t, double t60) { return t < 0 ? 0.0 : std::exp(-kSixtyDb * t / t60); }

double AttackDecay(double t, double attack, double t60) {
  if (t < 0) return 0.0;
  // An attack of 0 never gets here, so nothing is divided by zero.
  if (t < attack) return t / attack;
  return Decay(t - attack, t60);
}

double Glide(double t, double startHz, double endHz, double tau) {
  return endHz + (startHz - endHz) * std::exp(-t / tau);
}

}  // namespace kitgen
