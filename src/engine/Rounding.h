#pragma once
// Rounding to the nearest integer, a tie going to the even one, of the exact value of an
// expression. A product computed in double is rounded before it can be rounded to an
// integer, and that first rounding can land exactly on a half (10 × (0.7 × 0.5) is 3.4999…
// but the double product is 3.5). These helpers see such ties and settle them from the
// product's own rounding error, so every machine renders the same samples. All are cheap on
// the common path and allocate nothing; they assume the default rounding mode.

#include <cmath>
#include <cstdint>

namespace tamboro {

// Adding 1.5 × 2^52 to |x| < 2^51 leaves no fraction bits, so the addition itself rounds half
// to even (the build never reassociates x + c - c away).
constexpr double kRoundingShift = 6755399441055744.0;

// Rounds to an integral double, half to even, for |x| < 2^51.
inline double RoundHalfEven(double x) noexcept { return (x + kRoundingShift) - kRoundingShift; }

// nearest(num / den) of the exact quotient of two integers, den > 0.
constexpr int64_t NearestQuotient(int64_t num, int64_t den) noexcept {
  int64_t q = num / den;
  int64_t r = num % den;
  if (r < 0) {
    q -= 1;
    r += den;
  }
  const int64_t twice = 2 * r;
  if (twice > den || (twice == den && (q & 1) != 0)) q += 1;
  return q;
}

// nearest(a + x × y) of the exact value, for |x × y| < 2^51.
inline int32_t NearestProductPlus(int32_t a, double x, double y) noexcept {
  const double p = x * y;
  const double r = RoundHalfEven(p);
  const double away = p - r;  // exact: p and r are close
  if (away != 0.5 && away != -0.5) [[likely]]
    return a + static_cast<int32_t>(r);
  // p lies on a half: the sign of the product's rounding error says which side the exact
  // value is on; with no error it is a true tie and the sum must come out even.
  const double error = std::fma(x, y, -p);
  const double below = p - 0.5;
  const double above = p + 0.5;
  double chosen;
  if (error > 0) {
    chosen = above;
  } else if (error < 0) {
    chosen = below;
  } else {
    chosen = ((a + static_cast<int64_t>(below)) % 2 == 0) ? below : above;
  }
  return a + static_cast<int32_t>(chosen);
}

// nearest(x × y) of the exact product, for |x × y| < 2^51.
inline int32_t NearestProduct(double x, double y) noexcept { return NearestProductPlus(0, x, y); }

// Two lanes of doubles: a left/right pair or two frames, rounded at once.
using DoublePair = double __attribute__((vector_size(16)));

// nearest(a + x × y) in each lane, as NearestProductPlus.
inline void NearestProductPlusPair(int32_t a0, int32_t a1, DoublePair x, DoublePair y,
                                   int32_t& out0, int32_t& out1) noexcept {
  const DoublePair shift = {kRoundingShift, kRoundingShift};
  const DoublePair p = x * y;
  const DoublePair r = (p + shift) - shift;
  const DoublePair away = p - r;
  const auto tie = (away == 0.5) | (away == -0.5);
  if ((tie[0] | tie[1]) != 0) [[unlikely]] {
    out0 = NearestProductPlus(a0, x[0], y[0]);
    out1 = NearestProductPlus(a1, x[1], y[1]);
    return;
  }
  out0 = a0 + static_cast<int32_t>(r[0]);
  out1 = a1 + static_cast<int32_t>(r[1]);
}

// nearest(v × gain) of two values.
inline void NearestScaledPair(int32_t v0, int32_t v1, double gain, int32_t& out0,
                              int32_t& out1) noexcept {
  NearestProductPlusPair(0, 0, DoublePair{static_cast<double>(v0), static_cast<double>(v1)},
                         DoublePair{gain, gain}, out0, out1);
}

// nearest(x × u + (y × v) × w) of the exact value, for results well inside 2^31. The sum of
// two rounded products may miss a half by a few units of its last place, so only values that
// close to a half are recomputed with every rounding error accounted for.
inline int32_t NearestOfTwoProducts(double x, double u, double y, double v, double w) noexcept {
  const double a = x * u;
  const double b = y * v;
  const double c = b * w;
  const double s = a + c;
  const double r = RoundHalfEven(s);
  const double away = std::fabs(s - r);
  if (std::fabs(away - 0.5) > 0x1p-40 * (1.0 + std::fabs(s))) [[likely]]
    return static_cast<int32_t>(r);
  // Error-free transformation: s + low is the exact value up to the last bits of low, which
  // only decides which side of a half the value lies on.
  const double errorA = std::fma(x, u, -a);
  const double errorB = std::fma(y, v, -b);
  const double errorC = std::fma(b, w, -c);
  const double bb = s - a;
  const double sumError = (a - (s - bb)) + (c - bb);
  const double low = sumError + errorA + errorC + errorB * w;
  const double high = s + low;
  const double rest = low - (high - s);
  const double rounded = RoundHalfEven(high);
  const double offset = high - rounded;
  if ((offset == 0.5 || offset == -0.5) && rest != 0)
    return static_cast<int32_t>(rest > 0 ? high + 0.5 : high - 0.5);
  return static_cast<int32_t>(rounded);
}

}  // namespace tamboro
