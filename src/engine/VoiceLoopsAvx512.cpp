// The voice loops in eight lanes of AVX-512, every product rounded by one fused multiply-add.
// Compiled in its own namespace and target region, so nothing built for these instructions is
// shared with code that every machine runs; the choice is made at run time (InstructionSet.h).
// Masked loads, gathers and stores do the last frames of a read with the same arithmetic as
// the rest, and never touch memory beyond them.

#include "engine/VoiceLoops.h"

#if defined(__x86_64__) && !defined(TAMBORO_NO_SIMD)

// GCC 12's AVX-512 intrinsics fill the lanes they leave undefined from a self-initialised
// variable, which its own -Wmaybe-uninitialized then reports at every use.
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#include <immintrin.h>

#include <cstdint>
#include <utility>

#include "engine/Rounding.h"

#pragma GCC push_options
#pragma GCC target("avx512f,avx512bw,avx512dq,avx512vl,avx2,fma")
namespace tamboro::avx512_loops {
namespace {

constexpr int kToNearest = _MM_FROUND_TO_NEAREST_INT | _MM_FROUND_NO_EXC;

// The first n of 8 or 16 lanes (all of them for n beyond).
inline __mmask8 Lanes8(int n) noexcept {
  return n >= 8 ? __mmask8{0xFF} : static_cast<__mmask8>((1u << n) - 1);
}
inline __mmask16 Lanes16(int n) noexcept {
  return n >= 16 ? __mmask16{0xFFFF} : static_cast<__mmask16>((1u << n) - 1);
}

// nearest(v × gain) of eight whole numbers with |v × gain| < 2^51, biased by 1.5 × 2^52: the fused
// v × gain + 1.5 × 2^52 is rounded once, to the integer nearest the exact product (a tie to the
// even one) plus the bias, so the integer sits in the low half of the bits.
inline __m512d Scaled(__m512d v, __m512d gain) noexcept {
  return _mm512_fmadd_pd(v, gain, _mm512_set1_pd(kRoundingShift));
}

// The integers of eight results of Scaled.
inline __m256i ToInt(__m512d scaled) noexcept {
  return _mm512_cvtepi64_epi32(_mm512_castpd_si512(scaled));
}

// The integers of sixteen: first's eight, then second's.
inline __m512i ToInt(__m512d first, __m512d second) noexcept {
  const __m512i lowHalves =
      _mm512_setr_epi32(0, 2, 4, 6, 8, 10, 12, 14, 16, 18, 20, 22, 24, 26, 28, 30);
  return _mm512_permutex2var_epi32(_mm512_castpd_si512(first), lowHalves,
                                   _mm512_castpd_si512(second));
}

void Scale(const int16_t* values, int count, double gain, int32_t* sums) noexcept {
  const __m512d g = _mm512_set1_pd(gain);
  for (int i = 0; i < count; i += 16) {
    const __mmask16 lanes = Lanes16(count - i);
    const __m512i wide = _mm512_cvtepi16_epi32(_mm256_maskz_loadu_epi16(lanes, values + i));
    const __m512d first = Scaled(_mm512_cvtepi32_pd(_mm512_castsi512_si256(wide)), g);
    const __m512d second = Scaled(_mm512_cvtepi32_pd(_mm512_extracti64x4_epi64(wide, 1)), g);
    const __m512i before = _mm512_maskz_loadu_epi32(lanes, sums + i);
    _mm512_mask_storeu_epi32(sums + i, lanes, _mm512_add_epi32(before, ToInt(first, second)));
  }
}

// A grid read's frames eight at a time, their positions held as grid units in 64-bit lanes:
// the frames they read and their weights both come from those integers exactly. The first
// position is also kept as a scalar, for the window the eight read from.
struct GridLanes {
  int64_t first;
  int64_t step;
  int shift;
  __m512i units;
  __m512i advance;
  __m512i fraction;  // the bits of a position below the frame
  __m512d unit;      // 2^-shift

  explicit GridLanes(const GridRead& r) noexcept
      : first(r.position),
        step(r.step),
        shift(r.shift),
        units(_mm512_add_epi64(_mm512_set1_epi64(r.position),
                               _mm512_mullo_epi64(_mm512_set1_epi64(r.step),
                                                  _mm512_setr_epi64(0, 1, 2, 3, 4, 5, 6, 7)))),
        advance(_mm512_set1_epi64(8 * r.step)),
        fraction(_mm512_set1_epi64((int64_t{1} << r.shift) - 1)),
        unit(_mm512_set1_pd(PowerOfTwo(-r.shift))) {}

  // Frame lo = ceil(p) - 1 of each position p (positions are above 0), and of frame k alone.
  __m512i Low() const noexcept {
    return _mm512_srl_epi64(_mm512_sub_epi64(units, _mm512_set1_epi64(1)),
                            _mm_cvtsi32_si128(shift));
  }
  int64_t Low(int k) const noexcept { return (first + k * step - 1) >> shift; }

  // frac(p), exact: fewer than 53 bits, scaled by a power of two.
  __m512d Weights() const noexcept {
    return _mm512_mul_pd(_mm512_cvtepi64_pd(_mm512_and_si512(units, fraction)), unit);
  }

  void Next() noexcept {
    first += 8 * step;
    units = _mm512_add_epi64(units, advance);
  }

  // Whether the frames of any eight fit in a window of `frames` frames, lo + 1 of the last
  // included.
  bool FitIn(int frames) const noexcept { return ((7 * step) >> shift) + 3 <= frames; }
};

// Words [at, at + 32) of a read's data, those from `used` on left as zero: the masked load never
// touches memory beyond the last word the frames read.
inline __m512i Window(const int16_t* data, int64_t at, int64_t used) noexcept {
  return _mm512_maskz_loadu_epi16(static_cast<__mmask32>((uint64_t{1} << used) - 1), data + at);
}

// For a word index w in each 32-bit lane: w in the lane's low half and w + 1 in its high half,
// the indices that pick a pair of neighbouring words.
inline __m256i WordPairs(__m256i w) noexcept {
  return _mm256_add_epi32(_mm256_add_epi32(w, _mm256_slli_epi32(w, 16)),
                          _mm256_set1_epi32(0x10000));
}

// The frames' offsets lo - lo of the first, as 32-bit lanes.
inline __m256i Offsets(const GridLanes& frames) noexcept {
  return _mm512_cvtepi64_epi32(_mm512_sub_epi64(frames.Low(), _mm512_set1_epi64(frames.Low(0))));
}

// nearest(a + f × (b - a)): exact before its rounding, so a tie is a true one and fusing the
// product changes nothing.
inline __m512d Interpolate(__m512d a, __m512d b, __m512d f) noexcept {
  return _mm512_roundscale_pd(_mm512_fmadd_pd(f, _mm512_sub_pd(b, a), a), kToNearest);
}

// Each lane the 16-bit values of its frames lo and lo + 1, for the first n (1..8) of the
// eight: picked from one window when the reads are close together, gathered otherwise.
template <bool kWindow>
inline __m256i MonoPairs(const int16_t* data, const GridLanes& frames, int n) noexcept {
  if constexpr (kWindow) {
    const int64_t first = frames.Low(0);
    const __m512i window = Window(data, first, frames.Low(n - 1) + 2 - first);
    const __m512i picks = _mm512_castsi256_si512(WordPairs(Offsets(frames)));
    return _mm512_castsi512_si256(_mm512_permutexvar_epi16(picks, window));
  } else {
    return _mm512_mask_i64gather_epi32(_mm256_setzero_si256(), Lanes8(n), frames.Low(), data, 2);
  }
}

template <bool kWindow>
void MonoGridOf(const int16_t* data, const GridRead& read, double gain, int32_t* sums) noexcept {
  const __m512d g = _mm512_set1_pd(gain);
  GridLanes frames(read);
  const int count = read.count;
  for (int j = 0; j < count; j += 8, frames.Next()) {
    const int n = count - j < 8 ? count - j : 8;
    const __m256i pairs = MonoPairs<kWindow>(data, frames, n);
    const __m512d a = _mm512_cvtepi32_pd(_mm256_srai_epi32(_mm256_slli_epi32(pairs, 16), 16));
    const __m512d b = _mm512_cvtepi32_pd(_mm256_srai_epi32(pairs, 16));
    const __m256i scaled = ToInt(Scaled(Interpolate(a, b, frames.Weights()), g));
    const __mmask8 lanes = Lanes8(n);
    const __m256i before = _mm256_maskz_loadu_epi32(lanes, sums + j);
    _mm256_mask_storeu_epi32(sums + j, lanes, _mm256_add_epi32(before, scaled));
  }
}

void MonoGrid(const int16_t* data, const GridRead& read, double gain, int32_t* sums) noexcept {
  if (GridLanes(read).FitIn(32))
    MonoGridOf<true>(data, read, gain, sums);
  else
    MonoGridOf<false>(data, read, gain, sums);
}

// Word w of the lo values in order (left, right of each of the eight frames) comes from word
// 4 × frame + side of the gathered (left lo, right lo, left lo + 1, right lo + 1) quads; the
// lo + 1 values follow in the upper half.
constexpr int16_t SplitIndex(int w) noexcept {
  const int upper = w / 16;
  const int frame = (w % 16) / 2;
  const int side = w % 2;
  return static_cast<int16_t>(4 * frame + 2 * upper + side);
}

template <int... W>
inline __m512i SplitQuads(std::integer_sequence<int, W...>) noexcept {
  const int16_t words[] = {SplitIndex(W)...};
  return _mm512_loadu_si512(words);
}

// The left and right values of frames lo of the first n (1..8) of the eight in order, then
// those of frames lo + 1: picked from one window when the reads are close together, gathered
// otherwise.
template <bool kWindow>
inline __m512i StereoValues(const int16_t* data, const GridLanes& frames, int n) noexcept {
  if constexpr (kWindow) {
    const int64_t first = frames.Low(0);
    const __m512i window = Window(data, 2 * first, 2 * (frames.Low(n - 1) + 2 - first));
    const __m256i offsets = Offsets(frames);
    const __m256i lows = WordPairs(_mm256_add_epi32(offsets, offsets));
    const __m256i highs = _mm256_add_epi32(lows, _mm256_set1_epi32(0x20002));
    const __m512i picks = _mm512_inserti64x4(_mm512_castsi256_si512(lows), highs, 1);
    return _mm512_permutexvar_epi16(picks, window);
  } else {
    const __m512i quads =
        _mm512_mask_i64gather_epi64(_mm512_setzero_si512(), Lanes8(n), frames.Low(), data, 4);
    return _mm512_permutexvar_epi16(SplitQuads(std::make_integer_sequence<int, 32>()), quads);
  }
}

template <bool kWindow>
void StereoGridOf(const int16_t* data, const GridRead& read, double gain,
                  int32_t* sums) noexcept {
  const __m512d g = _mm512_set1_pd(gain);
  GridLanes frames(read);
  // Each frame's weight for its left and its right value.
  const __m512i firstFour = _mm512_setr_epi64(0, 0, 1, 1, 2, 2, 3, 3);
  const __m512i lastFour = _mm512_setr_epi64(4, 4, 5, 5, 6, 6, 7, 7);
  const int count = read.count;
  for (int j = 0; j < count; j += 8, frames.Next()) {
    const int n = count - j < 8 ? count - j : 8;
    const __m512i sorted = StereoValues<kWindow>(data, frames, n);
    const __m512i low = _mm512_cvtepi16_epi32(_mm512_castsi512_si256(sorted));
    const __m512i high = _mm512_cvtepi16_epi32(_mm512_extracti64x4_epi64(sorted, 1));
    const __m512d f = frames.Weights();
    const __m512d first =
        Scaled(Interpolate(_mm512_cvtepi32_pd(_mm512_castsi512_si256(low)),
                           _mm512_cvtepi32_pd(_mm512_castsi512_si256(high)),
                           _mm512_permutexvar_pd(firstFour, f)),
               g);
    const __m512d second =
        Scaled(Interpolate(_mm512_cvtepi32_pd(_mm512_extracti64x4_epi64(low, 1)),
                           _mm512_cvtepi32_pd(_mm512_extracti64x4_epi64(high, 1)),
                           _mm512_permutexvar_pd(lastFour, f)),
               g);
    const __mmask16 sides = Lanes16(2 * n);
    const __m512i before = _mm512_maskz_loadu_epi32(sides, sums + 2 * j);
    _mm512_mask_storeu_epi32(sums + 2 * j, sides, _mm512_add_epi32(before, ToInt(first, second)));
  }
}

void StereoGrid(const int16_t* data, const GridRead& read, double gain, int32_t* sums) noexcept {
  if (GridLanes(read).FitIn(16))
    StereoGridOf<true>(data, read, gain, sums);
  else
    StereoGridOf<false>(data, read, gain, sums);
}

void Delay(int32_t* buffer, int32_t* line, int count, double level, double feedback) noexcept {
  const __m512d in = _mm512_set1_pd(level);
  const __m512d back = _mm512_set1_pd(feedback);
  for (int i = 0; i < count; i += 8) {
    const __mmask8 lanes = Lanes8(count - i);
    const __m256i x = _mm256_maskz_loadu_epi32(lanes, buffer + i);
    const __m256i d = _mm256_maskz_loadu_epi32(lanes, line + i);
    const __m256i sent = ToInt(Scaled(_mm512_cvtepi32_pd(x), in));
    const __m256i fed = ToInt(Scaled(_mm512_cvtepi32_pd(d), back));
    _mm256_mask_storeu_epi32(line + i, lanes, _mm256_add_epi32(sent, fed));
    _mm256_mask_storeu_epi32(buffer + i, lanes, _mm256_add_epi32(x, d));
  }
}

}  // namespace
}  // namespace tamboro::avx512_loops
#pragma GCC pop_options

namespace tamboro {

const VoiceLoops kAvx512VoiceLoops = {avx512_loops::Scale, avx512_loops::MonoGrid,
                                      avx512_loops::StereoGrid, avx512_loops::Delay};

}  // namespace tamboro

#endif
