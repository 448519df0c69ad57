/*
 * Turns a frequency, a Q and a rate into filter coefficients, then filters one sample per Process
 * call. Each filter remembers its last two inputs and outputs, so samples must arrive in time
 * order and separate signals need separate filters.
 */
#include "Biquad.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace kitgen {
namespace {

struct TAngle {
  double cosine;
  double alpha;
};

TAngle Angle(double hz, double q, double rate) {
  // At a rate of 22050, a request for 11000 Hz runs at 9922.5 Hz. A corner above half the rate
  // would make alpha negative and the filter unstable.
  const double w = 2.0 * std::numbers::pi * std::min(hz, 0.45 * rate) / rate;
  return {std::cos(w), std::sin(w) / (2.0 * q)};
}

}  // namespace

TBiquad::TBiquad(double b0, double b1, double b2, double a0, double a1, double a2)
    : b0(b0 / a0), b1(b1 / a0), b2(b2 / a0), a1(a1 / a0), a2(a2 / a0) {}

TBiquad TBiquad::LowPass(double hz, double q, double rate) {
  const auto [c, alpha] = Angle(hz, q, rate);
  return TBiquad((1 - c) / 2, 1 - c, (1 - c) / 2, 1 + alpha, -2 * c, 1 - alpha);
}

TBiquad TBiquad::HighPass(double hz, double q, double rate) {
  const auto [c, alpha] = Angle(hz, q, rate);
  return TBiquad((1 + c) / 2, -(1 + c), (1 + c) / 2, 1 + alpha, -2 * c, 1 - alpha);
}

TBiquad TBiquad::BandPass(double hz, double q, double rate) {
  const auto [c, alpha] = Angle(hz, q, rate);
  return TBiquad(alpha, 0, -alpha, 1 + alpha, -2 * c, 1 - alpha);
}

double TBiquad::Process(double x) {
  const double y = b0 * x + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2;
  // The older values move first; otherwise x2 and y2 would receive the new sample.
  x2 = x1;
  x1 = x;
  y2 = y1;
  y1 = y;
  return y;
}

}  // namespace kitgen
