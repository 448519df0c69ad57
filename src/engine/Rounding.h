#pragma once
// Rounding to the nearest integer, a tie going to the even one, of the exact value of an
// expression. A product computed in double is rounded before it can be rounded to an
// integer, and that first rounding can land exactly on a half (10 × (0.7 × 0.5) is 3.4999…
// but the double product is 3.5). These helpers see such ties and settle them from the
// product's own rounding error, so every machine renders the same samples. All are cheap on
// the common path and allocate nothing; they assume the default rounding mode.

#include <cmath>
#include <cstdint>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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

// Two lanes: a left/right pair or two frames, rounded at once.
using DoublePair = double __attribute__((vector_size(16)));
using IntPair = int32_t __attribute__((vector_size(8)));

// Whether either lane holds exactly one half.
inline bool AnyHalf(DoublePair away) noexcept {
#if defined(__SSE2__)
  const __m128d magnitude = _mm_andnot_pd(_mm_set1_pd(-0.0), reinterpret_cast<__m128d>(away));
  return _mm_movemask_pd(_mm_cmpeq_pd(magnitude, _mm_set1_pd(0.5))) != 0;
#else
  return away[0] == 0.5 || away[0] == -0.5 || away[1] == 0.5 || away[1] == -0.5;
#endif
}

// nearest(a + x × y) in each lane, as NearestProductPlus, for whole numbers a; the results are
// whole numbers held as doubles.
inline DoublePair NearestProductPlusPair(DoublePair a, DoublePair x, DoublePair y) noexcept {
  const DoublePair shift = {kRoundingShift, kRoundingShift};
  const DoublePair p = x * y;
  const DoublePair r = (p + shift) - shift;
  if (AnyHalf(p - r)) [[unlikely]] {
    return DoublePair{
        static_cast<double>(NearestProductPlus(static_cast<int32_t>(a[0]), x[0], y[0])),
        static_cast<double>(NearestProductPlus(static_cast<int32_t>(a[1]), x[1], y[1]))};
  }
  return a + r;
}

// nearest(v × gain) in each lane.
inline IntPair NearestScaledPair(DoublePair v, double gain) noexcept {
  return __builtin_convertvector(NearestProductPlusPair(DoublePair{}, v, DoublePair{gain, gain}),
                                 IntPair);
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
