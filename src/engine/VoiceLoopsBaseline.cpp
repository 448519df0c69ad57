// The voice loops every machine runs: two lanes of GCC vectors, widened with SSE2 where the
// build has it, and products settled with a split gain.

#include <cstring>

#include "engine/Rounding.h"
#include "engine/VoiceLoops.h"

namespace tamboro {

namespace {

// The conversion truncates toward zero, so the lanes must already be whole: 2.9 would become 2.
// Callers round first.
inline IntPair ToInt(DoublePair whole) noexcept { return __builtin_convertvector(whole, IntPair); }

inline DoublePair Widen(int32_t a, int32_t b) noexcept {
  return DoublePair{static_cast<double>(a), static_cast<double>(b)};
}

// Two consecutive 16-bit values, widened in one go.
inline DoublePair WidenPair(const int16_t* values) noexcept {
#if defined(__SSE2__) && !defined(TAMBORO_NO_SIMD)
  // Copying the bytes asks nothing of the alignment of values and reads exactly two of them, so a
  // pair at the end of the data is not overrun.
  int32_t bits;
  std::memcpy(&bits, values, sizeof bits);
  const __m128i packed = _mm_cvtsi32_si128(bits);
  // Unpacking a word with itself puts it in the high half of a 32-bit lane, and the arithmetic
  // shift brings it down with its sign: -3 is 0xFFFD, then 0xFFFDFFFD, then 0xFFFFFFFD.
  return reinterpret_cast<DoublePair>(
      _mm_cvtepi32_pd(_mm_srai_epi32(_mm_unpacklo_epi16(packed, packed), 16)));
#else
  return Widen(values[0], values[1]);
#endif
}

// Four consecutive 16-bit values, widened as two pairs.
inline void WidenQuad(const int16_t* values, DoublePair& first, DoublePair& second) noexcept {
#if defined(__SSE2__) && !defined(TAMBORO_NO_SIMD)
  const __m128i packed = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(values));
  const __m128i wide = _mm_srai_epi32(_mm_unpacklo_epi16(packed, packed), 16);
  first = reinterpret_cast<DoublePair>(_mm_cvtepi32_pd(wide));
  // The conversion takes only the two low integers, so the upper two are moved down first.
  second = reinterpret_cast<DoublePair>(_mm_cvtepi32_pd(_mm_unpackhi_epi64(wide, wide)));
#else
  first = Widen(values[0], values[1]);
  second = Widen(values[2], values[3]);
#endif
}

using IntQuad = int32_t __attribute__((vector_size(16)));

// Adds four whole results to four consecutive sums. The sums go through memcpy because they need
// not have the 16-byte alignment of an IntQuad.
inline void AddQuad(int32_t* sums, DoublePair first, DoublePair second) noexcept {
  const IntPair a = ToInt(first);
  const IntPair b = ToInt(second);
  IntQuad sum;
  std::memcpy(&sum, sums, sizeof sum);
  sum += IntQuad{a[0], a[1], b[0], b[1]};
  std::memcpy(sums, &sum, sizeof sum);
}

inline void AddPair(int32_t* sums, DoublePair values) noexcept {
  const IntPair v = ToInt(values);
  sums[0] += v[0];
  sums[1] += v[1];
}

void Scale(const int16_t* values, int count, double gain, int32_t* sums) noexcept {
  const ExactGain g = SplitGain(gain);
  int i = 0;
  for (; i + 3 < count; i += 4) {
    DoublePair a;
    DoublePair b;
    DoublePair v0;
    DoublePair v1;
    WidenQuad(values + i, a, b);
    NearestScaled(a, b, g, v0, v1);
    AddQuad(sums + i, v0, v1);
  }
  // The last one to three values go through the same rounding in lane 0; the zero in lane 1 is
  // discarded.
  for (; i < count; ++i) sums[i] += ToInt(NearestScaled(Widen(values[i], 0), g))[0];
}

// The frame lo a grid position reads together with lo + 1, and the weight of lo + 1.
struct GridPoint {
  int32_t lo;
  double f;
};

// Gives lo = ceil(p) - 1 and f = frac(p) for p = units / 2^shift. With shift 2, units 9 gives lo 2
// and f 0.25, while the whole position units 8 gives lo 1 and f 0. Units 0 would give lo -1.
inline GridPoint GridPointAt(int64_t units, int shift, double unit) noexcept {
  const int64_t mask = (int64_t{1} << shift) - 1;
  return {static_cast<int32_t>((units - 1) >> shift), static_cast<double>(units & mask) * unit};
}

// The grid loops copy the read: the sums they store to could alias it.
void MonoGrid(const int16_t* data, const GridRead& grid, double gain, int32_t* sums) noexcept {
  const GridRead read = grid;
  const ExactGain g = SplitGain(gain);
  const double unit = PowerOfTwo(-read.shift);
  int64_t units = read.position;
  const int n = read.count;
  // Each pair loaded holds frames lo and lo + 1 of one point; the shuffles regroup them into both
  // lo values and both lo + 1 values. Frame lo + 1 is read even when its weight is 0, so the data
  // must reach that far.
  auto interpolate = [&](GridPoint p0, GridPoint p1) noexcept {
    const DoublePair first = WidenPair(data + p0.lo);
    const DoublePair second = WidenPair(data + p1.lo);
    const DoublePair a = __builtin_shufflevector(first, second, 0, 2);
    const DoublePair b = __builtin_shufflevector(first, second, 1, 3);
    return RoundHalfEven(a + DoublePair{p0.f, p1.f} * (b - a));
  };
  int j = 0;
  for (; j + 3 < n; j += 4) {
    const GridPoint p0 = GridPointAt(units, read.shift, unit);
    const GridPoint p1 = GridPointAt(units + read.step, read.shift, unit);
    const GridPoint p2 = GridPointAt(units + 2 * read.step, read.shift, unit);
    const GridPoint p3 = GridPointAt(units + 3 * read.step, read.shift, unit);
    DoublePair v0;
    DoublePair v1;
    // Rounding happens twice, after interpolating and after the gain, and merging the two would
    // change results: 10 and 13 at weight 0.5 give 11.5, then 12, and a gain of 0.3 makes 3.6,
    // then 4, where 11.5 × 0.3 = 3.45 would give 3.
    NearestScaled(interpolate(p0, p1), interpolate(p2, p3), g, v0, v1);
    AddQuad(sums + j, v0, v1);
    units += 4 * read.step;
  }
  for (; j < n; ++j) {
    const GridPoint p = GridPointAt(units, read.shift, unit);
    sums[j] += ToInt(NearestScaled(interpolate(p, p), g))[0];
    units += read.step;
  }
}

void StereoGrid(const int16_t* data, const GridRead& grid, double gain, int32_t* sums) noexcept {
  const GridRead read = grid;
  const ExactGain g = SplitGain(gain);
  const double unit = PowerOfTwo(-read.shift);
  int64_t units = read.position;
  const int n = read.count;
  auto interpolate = [&](GridPoint p) noexcept {
    DoublePair a;
    DoublePair b;
    // Left and right of frame lo land in a, those of lo + 1 in b, so no regrouping is needed and
    // both lanes share one weight.
    WidenQuad(data + 2 * p.lo, a, b);
    return RoundHalfEven(a + DoublePair{p.f, p.f} * (b - a));
  };
  int j = 0;
  for (; j + 1 < n; j += 2) {
    const GridPoint p0 = GridPointAt(units, read.shift, unit);
    const GridPoint p1 = GridPointAt(units + read.step, read.shift, unit);
    DoublePair v0;
    DoublePair v1;
    NearestScaled(interpolate(p0), interpolate(p1), g, v0, v1);
    AddQuad(sums + 2 * j, v0, v1);
    units += 2 * read.step;
  }
  if (j < n)
    AddPair(sums + 2 * j, NearestScaled(interpolate(GridPointAt(units, read.shift, unit)), g));
}

void Delay(int32_t* buffer, int32_t* line, int count, double level, double feedback) noexcept {
  for (int i = 0; i < count; ++i) {
    const int32_t d = line[i];
    line[i] = NearestProduct(buffer[i], level) + NearestProduct(d, feedback);
    buffer[i] += d;
  }
}

void Blend(int32_t* buffer, const double* wet, int count, double dry, double mix,
           double scale) noexcept {
  for (int i = 0; i < count; ++i)
    buffer[i] = NearestOfTwoProducts(buffer[i], dry, wet[i], mix, scale);
}

}  // namespace

// The entries are matched by position, and MonoGrid and StereoGrid have the same signature, so
// swapping them would still compile.
const VoiceLoops kBaselineVoiceLoops = {Scale, MonoGrid, StereoGrid, Delay, Blend};

}  // namespace tamboro
