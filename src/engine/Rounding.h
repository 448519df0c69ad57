#pragma once
// Rounding to the nearest integer, a tie going to the even one, of the exact value of an
// expression. A product computed in double is rounded before it can be rounded to an
// integer, and that first rounding can land exactly on a half (10 × (0.7 × 0.5) is 3.4999…
// but the double product is 3.5). These helpers see such ties and settle them from the
// product's own rounding error, so every machine renders the same samples. All are cheap on
// the common path and allocate nothing; they assume the default rounding mode.

#include <cmath>
#include <cstdint>
#if defined(__SSE2__) && !defined(TAMBORO_NO_SIMD)
#include <emmintrin.h>
#endif

// A file compiled for other instructions (the vector voice loops) sets TAMBORO_ISA, so that
// its copies of these helpers have names of their own: the linker can then never hand one of
// them to code that every machine runs.
#ifndef TAMBORO_ISA
#define TAMBORO_ISA baseline
#endif

namespace tamboro {
inline namespace TAMBORO_ISA {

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

// Each lane rounded to an integral double, half to even, for |x| < 2^51.
inline DoublePair RoundHalfEven(DoublePair x) noexcept {
  const DoublePair shift = {kRoundingShift, kRoundingShift};
  return (x + shift) - shift;
}

// Whether either lane of `away` or of `also` holds exactly one half.
inline bool AnyHalf(DoublePair away, DoublePair also = DoublePair{}) noexcept {
#if defined(__SSE2__) && !defined(TAMBORO_NO_SIMD)
  const __m128d sign = _mm_set1_pd(-0.0);
  const __m128d half = _mm_set1_pd(0.5);
  const __m128d first = _mm_cmpeq_pd(_mm_andnot_pd(sign, reinterpret_cast<__m128d>(away)), half);
  const __m128d second = _mm_cmpeq_pd(_mm_andnot_pd(sign, reinterpret_cast<__m128d>(also)), half);
  return _mm_movemask_pd(_mm_or_pd(first, second)) != 0;
#else
  for (int i = 0; i < 2; ++i)
    if (away[i] == 0.5 || away[i] == -0.5 || also[i] == 0.5 || also[i] == -0.5) return true;
  return false;
#endif
}

// A gain held together with its Veltkamp split: high has at most 26 significant bits and
// high + low = gain exactly, so for whole numbers v with |v| < 2^26 both v × high and v × low
// are exact, and the rounding error of v × gain follows without a fused multiply-add.
struct ExactGain {
  DoublePair gain;
  DoublePair high;
  DoublePair low;
};

inline ExactGain SplitGain(double gain) noexcept {
  const double scaled = gain * 134217729.0;  // 2^27 + 1
  const double high = scaled - (scaled - gain);
  const double low = gain - high;
  return {DoublePair{gain, gain}, DoublePair{high, high}, DoublePair{low, low}};
}

// The correction of RoundHalfEven(p) for the lanes where p = v × gain as a double is exactly
// a half away from it: ±1 towards the side the exact product lies on, 0 on a true tie.
inline DoublePair HalfCorrection(DoublePair v, const ExactGain& g, DoublePair p,
                                 DoublePair away) noexcept {
  const DoublePair error = (v * g.high - p) + v * g.low;  // exact (Dekker)
  const DoublePair magnitude = away < 0 ? -away : away;
  const auto onHalf = magnitude == 0.5;
  const auto sameSide = error * away > 0;
  return (onHalf & sameSide) ? away + away : DoublePair{};
}

// nearest(v × gain) of the exact products in each lane, for whole numbers |v| < 2^26; the
// results are whole numbers held as doubles. Two pairs at a time share one test for the rare
// products that land on a half.
inline void NearestScaled(DoublePair v0, DoublePair v1, const ExactGain& g, DoublePair& out0,
                          DoublePair& out1) noexcept {
  const DoublePair p0 = v0 * g.gain;
  const DoublePair p1 = v1 * g.gain;
  const DoublePair r0 = RoundHalfEven(p0);
  const DoublePair r1 = RoundHalfEven(p1);
  const DoublePair away0 = p0 - r0;
  const DoublePair away1 = p1 - r1;
  out0 = r0;
  out1 = r1;
  if (AnyHalf(away0, away1)) [[unlikely]] {
    out0 += HalfCorrection(v0, g, p0, away0);
    out1 += HalfCorrection(v1, g, p1, away1);
  }
}

inline DoublePair NearestScaled(DoublePair v, const ExactGain& g) noexcept {
  DoublePair out;
  DoublePair unused;
  NearestScaled(v, DoublePair{}, g, out, unused);
  return out;
}

// The sign (-1, 0 or 1) of the exact sum of n <= 8 doubles, none of them the rounded-away part
// of a product below 2^-969. The terms are grown into an expansion of non-overlapping parts in
// increasing magnitude (each addition split into its double and its exact error), whose sign is
// that of its largest part.
inline int SignOfExactSum(const double* terms, int n) noexcept {
  double parts[8];
  int count = 0;
  for (int i = 0; i < n; ++i) {
    double q = terms[i];
    int kept = 0;
    for (int j = 0; j < count; ++j) {
      const double sum = q + parts[j];
      const double virtualPart = sum - q;
      const double error = (q - (sum - virtualPart)) + (parts[j] - virtualPart);
      q = sum;
      if (error != 0) parts[kept++] = error;
    }
    if (q != 0) parts[kept++] = q;
    count = kept;
  }
  if (count == 0) return 0;
  return parts[count - 1] > 0 ? 1 : -1;
}

// nearest(x × u + (y × v) × w) of the exact value when the double sum s lies near a half: the
// sign of the exact value's distance from that half decides. x × u + y × v × w = a + errorA +
// c + errorC + d + errorD exactly, with b × w's error split into d + errorD.
[[gnu::noinline]] inline int32_t NearestOfTwoProductsNearAHalf(double x, double u, double y,
                                                               double v, double w) noexcept {
  const double a = x * u;
  const double b = y * v;
  const double c = b * w;
  const double s = a + c;
  const double r = RoundHalfEven(s);
  const double half = r + (s - r > 0 ? 0.5 : -0.5);
  const double errorB = std::fma(y, v, -b);
  const double d = errorB * w;
  const double terms[] = {
      a, -half, c, std::fma(x, u, -a), std::fma(b, w, -c), d, std::fma(errorB, w, -d)};
  const int side = SignOfExactSum(terms, 7);
  if (side == 0) return static_cast<int32_t>(RoundHalfEven(half));  // a true tie: the even one
  return static_cast<int32_t>(side > 0 ? half + 0.5 : half - 0.5);
}

// nearest(x × u + (y × v) × w) of the exact value, for results well inside 2^31. Each of the
// four roundings (three products and their sum) is off by at most 2^-53 of its result, so the
// double sum lies within 2^-51 × (|x × u| + |(y × v) × w| + |sum|) of the exact value: a bound
// that follows the products, which may nearly cancel, not the small sum. Only sums that close
// to a half are settled exactly.
inline int32_t NearestOfTwoProducts(double x, double u, double y, double v, double w) noexcept {
  const double a = x * u;
  const double c = (y * v) * w;
  const double s = a + c;
  const double r = RoundHalfEven(s);
  const double away = s - r;  // exact: |away| <= 0.5
  const double bound = 0x1p-51 * (std::fabs(a) + std::fabs(c) + std::fabs(s));
  if (std::fabs(std::fabs(away) - 0.5) > bound) [[likely]]
    return static_cast<int32_t>(r);
  return NearestOfTwoProductsNearAHalf(x, u, y, v, w);
}

}  // namespace TAMBORO_ISA
}  // namespace tamboro
