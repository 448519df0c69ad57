// The voice loops in eight lanes of AVX-512, every product rounded by one fused multiply-add
// (but the flanger's blend, whose doubles must be those of the scalar rule).
// Compiled for AVX-512 alone (VoiceLoops.cmake), in a namespace of its own, so nothing built for
// these instructions is shared with code that every machine runs; the choice is made at run
// time (InstructionSet.h).
// Masked loads, gathers and stores do the last frames of a read with the same arithmetic as
// the rest, and never touch memory beyond them.

#include "engine/VoiceLoops.h"

#if defined(__x86_64__) && !defined(TAMBORO_NO_SIMD)

// GCC 12's AVX-512 intrinsics fill the lanes they leave undefined from a self-initialised
// variable, which its own -Wmaybe-uninitialized then reports at every use.
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#include <immintrin.h>

#include <cstdint>

#include "engine/Rounding.h"

namespace tamboro::avx512_loops {
namespace {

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

// sums[i] += values[i] for the first n of 8 or 16 lanes: a masked store where the vector runs
// past the end, a plain one (which is faster) elsewhere.
inline void AddTo(int32_t* sums, __m256i values, int n) noexcept {
  if (n >= 8) {
    auto* at = reinterpret_cast<__m256i*>(sums);
    _mm256_storeu_si256(at, _mm256_add_epi32(_mm256_loadu_si256(at), values));
    return;
  }
  const __mmask8 lanes = Lanes8(n);
  _mm256_mask_storeu_epi32(sums, lanes,
                           _mm256_add_epi32(_mm256_maskz_loadu_epi32(lanes, sums), values));
}

inline void AddTo(int32_t* sums, __m512i values, int n) noexcept {
  if (n >= 16) {
    _mm512_storeu_si512(sums, _mm512_add_epi32(_mm512_loadu_si512(sums), values));
    return;
  }
  const __mmask16 lanes = Lanes16(n);
  _mm512_mask_storeu_epi32(sums, lanes,
                           _mm512_add_epi32(_mm512_maskz_loadu_epi32(lanes, sums), values));
}

void Scale(const int16_t* values, int count, double gain, int32_t* sums) noexcept {
  const __m512d g = _mm512_set1_pd(gain);
  for (int i = 0; i < count; i += 16) {
    const __mmask16 lanes = Lanes16(count - i);
    const __m512i wide = _mm512_cvtepi16_epi32(_mm256_maskz_loadu_epi16(lanes, values + i));
    const __m512d first = Scaled(_mm512_cvtepi32_pd(_mm512_castsi512_si256(wide)), g);
    const __m512d second = Scaled(_mm512_cvtepi32_pd(_mm512_extracti64x4_epi64(wide, 1)), g);
    AddTo(sums + i, ToInt(first, second), count - i);
  }
}

// A grid read's frames eight at a time: their positions as doubles (exact on the grid), from
// which one instruction each gives the frames they read and their weights, and the first as
// grid units, for the window the eight read from.
struct GridLanes {
  int64_t first;
  int64_t step;
  int shift;
  __m512d position;
  __m512d advance;

  explicit GridLanes(const GridRead& r) noexcept : first(r.position), step(r.step), shift(r.shift) {
    const double stride = static_cast<double>(r.step) * PowerOfTwo(-r.shift);
    position =
        _mm512_fmadd_pd(_mm512_set1_pd(stride), _mm512_setr_pd(0, 1, 2, 3, 4, 5, 6, 7),
                        _mm512_set1_pd(static_cast<double>(r.position) * PowerOfTwo(-r.shift)));
    advance = _mm512_set1_pd(8 * stride);
  }

  // Frame hi = ceil(p) of each position p; frame lo = hi - 1 as 32-bit lanes (it is below
  // 2^31), and of frame k alone.
  __m512i High() const noexcept {
    return _mm512_cvt_roundpd_epi64(position, _MM_FROUND_TO_POS_INF | _MM_FROUND_NO_EXC);
  }
  __m256i Low() const noexcept {
    return _mm256_sub_epi32(
        _mm512_cvt_roundpd_epi32(position, _MM_FROUND_TO_POS_INF | _MM_FROUND_NO_EXC),
        _mm256_set1_epi32(1));
  }
  int64_t Low(int k) const noexcept { return (first + k * step - 1) >> shift; }

  // frac(p) = p - floor(p), exact.
  __m512d Weights() const noexcept {
    return _mm512_reduce_pd(position, _MM_FROUND_TO_NEG_INF | _MM_FROUND_NO_EXC);
  }

  void Next() noexcept {
    first += 8 * step;
    position = _mm512_add_pd(position, advance);
  }
};

// Whether the frames that any eight frames of a read use, lo + 1 of the last included, fit in
// a window of `frames` frames.
inline bool FitsInWindow(const GridRead& read, int frames) noexcept {
  return ((7 * read.step) >> read.shift) + 3 <= frames;
}

// Words [at, at + 32) of a read's data, those from `used` on left as zero: the masked load never
// touches memory beyond the last word the frames read.
inline __m512i Window(const int16_t* data, int64_t at, int64_t used) noexcept {
  return _mm512_maskz_loadu_epi16(static_cast<__mmask32>((uint64_t{1} << used) - 1), data + at);
}

// The 16-bit values of a read as doubles in 64-bit lanes, 2^52 + 32768 + value each, built by
// one permute from the value's word (its sign bit flipped) and the words of 2^52's exponent:
// word indices below 32 pick from the data, 32 picks a zero word and 33 the exponent's.
constexpr double kBiasedZero = 0x1p52 + 32768;
constexpr int64_t kExponentWords = (int64_t{32} << 16) | (int64_t{32} << 32) | (int64_t{33} << 48);

inline __m512i FlipSigns(__m512i words) noexcept {
  return _mm512_xor_si512(words, _mm512_set1_epi16(static_cast<int16_t>(0x8000)));
}

inline __m512d BiasedValues(__m512i flipped, __m512i picks) noexcept {
  return _mm512_castsi512_pd(
      _mm512_permutex2var_epi16(flipped, picks, _mm512_set1_epi32(0x43300000)));
}

// nearest(a + f × (b - a)) of values held as 2^52 + 32768 + value, returned as a plain value:
// the fused sum lies in [2^52, 2^53), where the doubles are the whole numbers, so its one
// rounding is to the nearest (a tie to the even one: the bias is even).
inline __m512d InterpolateBiased(__m512d a, __m512d b, __m512d f) noexcept {
  return _mm512_sub_pd(_mm512_fmadd_pd(f, _mm512_sub_pd(b, a), a), _mm512_set1_pd(kBiasedZero));
}

// The words that the first n (1..8) of eight frames read, their sign bits flipped, and per
// frame the index of its (left) lo's word among them, plus kExponentWords in the mono case:
// from one window when the reads are close together, gathered otherwise.
struct PickedWords {
  __m512i words;
  __m512i picks;
};

template <bool kWindow>
inline PickedWords MonoWords(const int16_t* data, const GridLanes& frames, int n) noexcept {
  if constexpr (kWindow) {
    const int64_t first = frames.Low(0);
    const __m512i window = Window(data, first, frames.Low(n - 1) + 2 - first);
    return {FlipSigns(window),
            _mm512_add_epi64(frames.High(), _mm512_set1_epi64(kExponentWords - (first + 1)))};
  } else {
    const __m256i pairs =
        _mm256_mmask_i32gather_epi32(_mm256_setzero_si256(), Lanes8(n), frames.Low(), data, 2);
    return {FlipSigns(_mm512_castsi256_si512(pairs)),
            _mm512_add_epi64(_mm512_setr_epi64(0, 2, 4, 6, 8, 10, 12, 14),
                             _mm512_set1_epi64(kExponentWords))};
  }
}

template <bool kWindow>
void MonoGridOf(const int16_t* data, const GridRead& read, double gain, int32_t* sums) noexcept {
  const __m512d g = _mm512_set1_pd(gain);
  GridLanes frames(read);
  const int count = read.count;
  for (int j = 0; j < count; j += 8, frames.Next()) {
    const int n = count - j < 8 ? count - j : 8;
    const PickedWords source = MonoWords<kWindow>(data, frames, n);
    const __m512d a = BiasedValues(source.words, source.picks);
    const __m512d b =
        BiasedValues(source.words, _mm512_add_epi64(source.picks, _mm512_set1_epi64(1)));
    AddTo(sums + j, ToInt(Scaled(InterpolateBiased(a, b, frames.Weights()), g)), n);
  }
}

void MonoGrid(const int16_t* data, const GridRead& read, double gain, int32_t* sums) noexcept {
  if (FitsInWindow(read, 32))
    MonoGridOf<true>(data, read, gain, sums);
  else
    MonoGridOf<false>(data, read, gain, sums);
}

template <bool kWindow>
inline PickedWords StereoWords(const int16_t* data, const GridLanes& frames, int n) noexcept {
  if constexpr (kWindow) {
    const int64_t first = frames.Low(0);
    const __m512i window = Window(data, 2 * first, 2 * (frames.Low(n - 1) + 2 - first));
    const __m512i high = frames.High();
    return {FlipSigns(window),
            _mm512_sub_epi64(_mm512_add_epi64(high, high), _mm512_set1_epi64(2 * (first + 1)))};
  } else {
    const __m512i quads =
        _mm512_mask_i32gather_epi64(_mm512_setzero_si512(), Lanes8(n), frames.Low(), data, 4);
    return {FlipSigns(quads), _mm512_setr_epi64(0, 4, 8, 12, 16, 20, 24, 28)};
  }
}

template <bool kWindow>
void StereoGridOf(const int16_t* data, const GridRead& read, double gain, int32_t* sums) noexcept {
  const __m512d g = _mm512_set1_pd(gain);
  GridLanes frames(read);
  // Frames 0..3 and 4..7 of the eight, each twice: for its left and its right value.
  const __m512i firstFour = _mm512_setr_epi64(0, 0, 1, 1, 2, 2, 3, 3);
  const __m512i lastFour = _mm512_setr_epi64(4, 4, 5, 5, 6, 6, 7, 7);
  const __m512i sides = _mm512_add_epi64(_mm512_setr_epi64(0, 1, 0, 1, 0, 1, 0, 1),
                                         _mm512_set1_epi64(kExponentWords));
  const __m512i next = _mm512_set1_epi64(2);  // from lo's words to lo + 1's
  const int count = read.count;
  for (int j = 0; j < count; j += 8, frames.Next()) {
    const int n = count - j < 8 ? count - j : 8;
    const PickedWords source = StereoWords<kWindow>(data, frames, n);
    const __m512d f = frames.Weights();
    auto scaledFour = [&](__m512i four) noexcept {
      const __m512i picks = _mm512_add_epi64(_mm512_permutexvar_epi64(four, source.picks), sides);
      const __m512d a = BiasedValues(source.words, picks);
      const __m512d b = BiasedValues(source.words, _mm512_add_epi64(picks, next));
      return Scaled(InterpolateBiased(a, b, _mm512_permutexvar_pd(four, f)), g);
    };
    const __m512i scaled = ToInt(scaledFour(firstFour), scaledFour(lastFour));
    AddTo(sums + 2 * j, scaled, 2 * n);
  }
}

void StereoGrid(const int16_t* data, const GridRead& read, double gain, int32_t* sums) noexcept {
  if (FitsInWindow(read, 16))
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

// NearestOfTwoProducts eight lanes at a time, with the same operations in the same order (no
// fused ones), so the sums and their bounds are the same doubles; a lane whose sum lies near a
// half is settled exactly on its own.
void Blend(int32_t* buffer, const double* wet, int count, double dry, double mix,
           double scale) noexcept {
  const __m512d u = _mm512_set1_pd(dry);
  const __m512d v = _mm512_set1_pd(mix);
  const __m512d w = _mm512_set1_pd(scale);
  for (int i = 0; i < count; i += 8) {
    const __mmask8 lanes = Lanes8(count - i);
    const __m512d x = _mm512_cvtepi32_pd(_mm256_maskz_loadu_epi32(lanes, buffer + i));
    const __m512d y = _mm512_maskz_loadu_pd(lanes, wet + i);
    const __m512d a = _mm512_mul_pd(x, u);
    const __m512d c = _mm512_mul_pd(_mm512_mul_pd(y, v), w);
    const __m512d s = _mm512_add_pd(a, c);
    const __m512d r = _mm512_roundscale_pd(s, _MM_FROUND_TO_NEAREST_INT | _MM_FROUND_NO_EXC);
    const __m512d away = _mm512_sub_pd(s, r);
    const __m512d bound = _mm512_mul_pd(
        _mm512_set1_pd(0x1p-51),
        _mm512_add_pd(_mm512_add_pd(_mm512_abs_pd(a), _mm512_abs_pd(c)), _mm512_abs_pd(s)));
    const __m512d distance = _mm512_abs_pd(_mm512_sub_pd(_mm512_abs_pd(away), _mm512_set1_pd(0.5)));
    _mm256_mask_storeu_epi32(buffer + i, lanes, _mm512_cvtpd_epi32(r));
    const unsigned nearHalf = _mm512_mask_cmp_pd_mask(lanes, distance, bound, _CMP_NGT_UQ);
    if (nearHalf != 0) [[unlikely]] {
      for (int k = 0; k < 8; ++k)
        if (nearHalf & (1u << k))
          buffer[i + k] = NearestOfTwoProductsNearAHalf(x[k], dry, wet[i + k], mix, scale);
    }
  }
}

}  // namespace
}  // namespace tamboro::avx512_loops

namespace tamboro {

const VoiceLoops kAvx512VoiceLoops = {avx512_loops::Scale, avx512_loops::MonoGrid,
                                      avx512_loops::StereoGrid, avx512_loops::Delay,
                                      avx512_loops::Blend};

}  // namespace tamboro

#endif
