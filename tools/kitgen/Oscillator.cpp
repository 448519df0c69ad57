/*
 * Both waveforms read the phase through Advance, which also moves it on, so one oscillator should
 * produce one waveform value per frame.
 */
#include "Oscillator.h"

#include <cmath>
#include <numbers>

namespace kitgen {
namespace {

// Polynomial correction of a unit step around a discontinuity at phase 0 (PolyBLEP).
double StepCorrection(double t, double dt) {
  // Just after the step; at t = 0 this returns -1, which puts the square's rising edge at its
  // midpoint, 0.
  if (t < dt) {
    t /= dt;
    return t + t - t * t - 1.0;
  }
  if (t > 1.0 - dt) {
    t = (t - 1.0) / dt;
    return t * t + t + t + 1.0;
  }
  return 0.0;
}

}  // namespace

TOscillator::TOscillator(double rate, double startPhase) : rate(rate), phase(startPhase) {}

double TOscillator::Advance(double hz) {
  const double current = phase;
  phase += hz / rate;
  phase -= std::floor(phase);
  return current;
}

double TOscillator::Sine(double hz) { return std::sin(2.0 * std::numbers::pi * Advance(hz)); }

double TOscillator::Square(double hz) {
  const double dt = hz / rate;
  const double t = Advance(hz);
  double value = t < 0.5 ? 1.0 : -1.0;
  value += StepCorrection(t, dt);
  // Half a cycle's shift brings the falling edge at 0.5 to phase 0, where StepCorrection expects
  // it.
  double falling = t + 0.5;
  falling -= std::floor(falling);
  value -= StepCorrection(falling, dt);
  return value;
}

}  // namespace kitgen
