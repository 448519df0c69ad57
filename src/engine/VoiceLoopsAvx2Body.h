// The voice loops in four lanes of AVX2. VoiceLoopsAvx2.cpp and VoiceLoopsFma.cpp include this
// file inside their version's own namespace, with TAMBORO_FMA_LOOPS 1 for the version that
// rounds products with fused multiply-adds.

namespace {

// The gain in every lane; without FMA also its split (see ExactGain).
struct Gain4 {
  __m256d gain;
#if !TAMBORO_FMA_LOOPS
  __m256d high;
  __m256d low;
#endif
};

inline Gain4 Gain4Of(double gain) noexcept {
#if TAMBORO_FMA_LOOPS
  return {_mm256_set1_pd(gain)};
#else
  const ExactGain split = SplitGain(gain);
  return {_mm256_set1_pd(gain), _mm256_set1_pd(split.high[0]), _mm256_set1_pd(split.low[0])};
#endif
}

constexpr int kToNearest = _MM_FROUND_TO_NEAREST_INT | _MM_FROUND_NO_EXC;

// nearest(v × gain) of the exact products of four whole numbers |v| < 2^26, held as doubles:
// with FMA biased by 1.5 × 2^52 (the integer sits in the low half of the bits), without as is.
inline __m256d Scaled(__m256d v, const Gain4& g) noexcept {
#if TAMBORO_FMA_LOOPS
  // The fused v × gain + 1.5 × 2^52 is rounded once, to the integer nearest the exact product
  // (a tie to the even one) plus 1.5 × 2^52.
  return _mm256_fmadd_pd(v, g.gain, _mm256_set1_pd(kRoundingShift));
#else
  // As HalfCorrection, without a branch: products landing on a half are frequent with gains
  // such as 0.35, and a mispredicted branch costs more than the correction.
  const __m256d p = _mm256_mul_pd(v, g.gain);
  const __m256d r = _mm256_round_pd(p, kToNearest);
  const __m256d away = _mm256_sub_pd(p, r);
  const __m256d error =
      _mm256_add_pd(_mm256_sub_pd(_mm256_mul_pd(v, g.high), p), _mm256_mul_pd(v, g.low));
  const __m256d magnitude = _mm256_andnot_pd(_mm256_set1_pd(-0.0), away);
  const __m256d onHalf = _mm256_cmp_pd(magnitude, _mm256_set1_pd(0.5), _CMP_EQ_OQ);
  const __m256d sameSide =
      _mm256_cmp_pd(_mm256_mul_pd(error, away), _mm256_setzero_pd(), _CMP_GT_OQ);
  const __m256d correction =
      _mm256_and_pd(_mm256_and_pd(onHalf, sameSide), _mm256_add_pd(away, away));
  return _mm256_add_pd(r, correction);
#endif
}

// Four results of Scaled as 32-bit integers.
inline __m128i ToInt(__m256d scaled) noexcept {
#if TAMBORO_FMA_LOOPS
  const __m256i lowHalves = _mm256_setr_epi32(0, 2, 4, 6, 0, 2, 4, 6);
  return _mm256_castsi256_si128(
      _mm256_permutevar8x32_epi32(_mm256_castpd_si256(scaled), lowHalves));
#else
  return _mm256_cvtpd_epi32(scaled);
#endif
}

// Eight results of Scaled, four and four, as 32-bit integers in order.
inline __m256i ToInt(__m256d first, __m256d second) noexcept {
#if TAMBORO_FMA_LOOPS
  const __m256 lowHalves =
      _mm256_shuffle_ps(_mm256_castpd_ps(first), _mm256_castpd_ps(second), _MM_SHUFFLE(2, 0, 2, 0));
  return _mm256_permute4x64_epi64(_mm256_castps_si256(lowHalves), _MM_SHUFFLE(3, 1, 2, 0));
#else
  return _mm256_set_m128i(_mm256_cvtpd_epi32(second), _mm256_cvtpd_epi32(first));
#endif
}

inline void AddTo(int32_t* sums, __m128i values) noexcept {
  auto* at = reinterpret_cast<__m128i*>(sums);
  _mm_storeu_si128(at, _mm_add_epi32(_mm_loadu_si128(at), values));
}

inline void AddTo(int32_t* sums, __m256i values) noexcept {
  auto* at = reinterpret_cast<__m256i*>(sums);
  _mm256_storeu_si256(at, _mm256_add_epi32(_mm256_loadu_si256(at), values));
}

void Scale(const int16_t* values, int count, double gain, int32_t* sums) noexcept {
  const Gain4 g = Gain4Of(gain);
  int i = 0;
  for (; i + 8 <= count; i += 8) {
    const __m256i wide =
        _mm256_cvtepi16_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(values + i)));
    const __m256d first = Scaled(_mm256_cvtepi32_pd(_mm256_castsi256_si128(wide)), g);
    const __m256d second = Scaled(_mm256_cvtepi32_pd(_mm256_extracti128_si256(wide, 1)), g);
    AddTo(sums + i, ToInt(first, second));
  }
  for (; i < count; ++i) sums[i] += NearestProduct(values[i], gain);
}

// A grid read's frames four at a time: their positions as grid units, for the indices of the
// frames they read (integer work, which runs beside the vector work), and as doubles, for
// the weights (exact there). It holds copies, not a reference to the read, which the sums the
// loops store to could alias.
struct GridFrames {
  int64_t units;  // of the first of the four
  int64_t step;
  int shift;
  __m256d position;
  __m256d advance;

  explicit GridFrames(const GridRead& r) noexcept
      : units(r.position), step(r.step), shift(r.shift) {
    const double first = static_cast<double>(r.position) * PowerOfTwo(-r.shift);
    const double stride = static_cast<double>(r.step) * PowerOfTwo(-r.shift);
    const __m256d offsets = _mm256_mul_pd(_mm256_set1_pd(stride), _mm256_setr_pd(0, 1, 2, 3));
    position = _mm256_add_pd(_mm256_set1_pd(first), offsets);
    advance = _mm256_set1_pd(4 * stride);
  }

  // Frame lo = ceil(p) - 1 of frame k (0..3) of the four (below 2^31; kept 64-bit, which
  // spares a sign extension before each load).
  int64_t Low(int k) const noexcept { return (units + k * step - 1) >> shift; }

  __m256d Weights() const noexcept {
    return _mm256_sub_pd(position,
                         _mm256_round_pd(position, _MM_FROUND_TO_NEG_INF | _MM_FROUND_NO_EXC));
  }

  void Next() noexcept {
    units += 4 * step;
    position = _mm256_add_pd(position, advance);
  }

  // The weight frac(p) of frame k of the four, worked out alone (for the last frames).
  double Weight(int k) const noexcept {
    const int64_t mask = (int64_t{1} << shift) - 1;
    return static_cast<double>((units + k * step) & mask) * PowerOfTwo(-shift);
  }
};

// nearest(a + f × (b - a)): exact before its rounding, so a tie is a true one and fusing the
// product changes nothing.
inline __m256d Interpolate(__m256d a, __m256d b, __m256d f) noexcept {
#if TAMBORO_FMA_LOOPS
  const __m256d exact = _mm256_fmadd_pd(f, _mm256_sub_pd(b, a), a);
#else
  const __m256d exact = _mm256_add_pd(a, _mm256_mul_pd(f, _mm256_sub_pd(b, a)));
#endif
  return _mm256_round_pd(exact, kToNearest);
}

template <class T>
inline T Bits(const int16_t* at) noexcept {
  T bits;
  std::memcpy(&bits, at, sizeof bits);
  return bits;
}

// One side of one frame the plain way, for the last frames of a read.
inline int32_t ScaledFrame(const int16_t* data, int channels, int side, int64_t lo, double f,
                           double gain) noexcept {
  const int32_t a = data[channels * lo + side];
  const int32_t b = data[channels * (lo + 1) + side];
  return NearestProduct(NearestProductPlus(a, f, b - a), gain);
}

void MonoGrid(const int16_t* data, const GridRead& read, double gain, int32_t* sums) noexcept {
  const Gain4 g = Gain4Of(gain);
  GridFrames frames(read);
  int j = 0;
  const int count = read.count;
  for (; j + 4 <= count; j += 4, frames.Next()) {
    // Each lane holds the 16-bit values of frames lo and lo + 1.
    const __m128i pairs =
        _mm_setr_epi32(Bits<int32_t>(data + frames.Low(0)), Bits<int32_t>(data + frames.Low(1)),
                       Bits<int32_t>(data + frames.Low(2)), Bits<int32_t>(data + frames.Low(3)));
    const __m256d a = _mm256_cvtepi32_pd(_mm_srai_epi32(_mm_slli_epi32(pairs, 16), 16));
    const __m256d b = _mm256_cvtepi32_pd(_mm_srai_epi32(pairs, 16));
    AddTo(sums + j, ToInt(Scaled(Interpolate(a, b, frames.Weights()), g)));
  }
  for (int k = 0; j < count; ++j, ++k)
    sums[j] += ScaledFrame(data, 1, 0, frames.Low(k), frames.Weight(k), gain);
}

void StereoGrid(const int16_t* data, const GridRead& read, double gain, int32_t* sums) noexcept {
  const Gain4 g = Gain4Of(gain);
  GridFrames frames(read);
  // Of the left, right values of frames lo and lo + 1 of two frames: lo's, then lo + 1's.
  const __m256i order = _mm256_setr_epi32(0, 1, 4, 5, 2, 3, 6, 7);
  // Frames k and k + 1 of the four, each left then right, with their weights.
  auto scaledTwo = [&](int k, __m256d weights) noexcept {
    const __m128i quads = _mm_set_epi64x(Bits<int64_t>(data + 2 * frames.Low(k + 1)),
                                         Bits<int64_t>(data + 2 * frames.Low(k)));
    const __m256i wide = _mm256_permutevar8x32_epi32(_mm256_cvtepi16_epi32(quads), order);
    const __m256d a = _mm256_cvtepi32_pd(_mm256_castsi256_si128(wide));
    const __m256d b = _mm256_cvtepi32_pd(_mm256_extracti128_si256(wide, 1));
    return Scaled(Interpolate(a, b, weights), g);
  };
  int j = 0;
  const int count = read.count;
  for (; j + 4 <= count; j += 4, frames.Next()) {
    const __m256d f = frames.Weights();
    AddTo(sums + 2 * j, ToInt(scaledTwo(0, _mm256_permute4x64_pd(f, 0x50)),
                              scaledTwo(2, _mm256_permute4x64_pd(f, 0xFA))));
  }
  for (int k = 0; j < count; ++j, ++k) {
    sums[2 * j] += ScaledFrame(data, 2, 0, frames.Low(k), frames.Weight(k), gain);
    sums[2 * j + 1] += ScaledFrame(data, 2, 1, frames.Low(k), frames.Weight(k), gain);
  }
}

void Delay(int32_t* buffer, int32_t* line, int count, double level, double feedback) noexcept {
  int i = 0;
#if TAMBORO_FMA_LOOPS
  // The products of 32-bit values need the exact rounding of the fused multiply-add; the split
  // gain is exact only below 2^26, so the version without FMA runs the plain loop.
  const Gain4 in = Gain4Of(level);
  const Gain4 back = Gain4Of(feedback);
  for (; i + 4 <= count; i += 4) {
    auto* bufferAt = reinterpret_cast<__m128i*>(buffer + i);
    auto* lineAt = reinterpret_cast<__m128i*>(line + i);
    const __m128i x = _mm_loadu_si128(bufferAt);
    const __m128i d = _mm_loadu_si128(lineAt);
    const __m128i sent = ToInt(Scaled(_mm256_cvtepi32_pd(x), in));
    const __m128i fed = ToInt(Scaled(_mm256_cvtepi32_pd(d), back));
    _mm_storeu_si128(lineAt, _mm_add_epi32(sent, fed));
    _mm_storeu_si128(bufferAt, _mm_add_epi32(x, d));
  }
#endif
  for (; i < count; ++i) {
    const int32_t d = line[i];
    line[i] = NearestProduct(buffer[i], level) + NearestProduct(d, feedback);
    buffer[i] += d;
  }
}

// NearestOfTwoProducts four lanes at a time, with the same operations in the same order (no
// fused ones), so the sums and their bounds are the same doubles; a lane whose sum lies near a
// half is settled exactly on its own.
void Blend(int32_t* buffer, const double* wet, int count, double dry, double mix,
           double scale) noexcept {
  const __m256d u = _mm256_set1_pd(dry);
  const __m256d v = _mm256_set1_pd(mix);
  const __m256d w = _mm256_set1_pd(scale);
  const __m256d sign = _mm256_set1_pd(-0.0);
  auto magnitude = [&](__m256d x) noexcept { return _mm256_andnot_pd(sign, x); };
  int i = 0;
  for (; i + 4 <= count; i += 4) {
    auto* at = reinterpret_cast<__m128i*>(buffer + i);
    const __m256d x = _mm256_cvtepi32_pd(_mm_loadu_si128(at));
    const __m256d y = _mm256_loadu_pd(wet + i);
    const __m256d a = _mm256_mul_pd(x, u);
    const __m256d c = _mm256_mul_pd(_mm256_mul_pd(y, v), w);
    const __m256d s = _mm256_add_pd(a, c);
    const __m256d r = _mm256_round_pd(s, kToNearest);
    const __m256d away = _mm256_sub_pd(s, r);
    const __m256d bound =
        _mm256_mul_pd(_mm256_set1_pd(0x1p-51),
                      _mm256_add_pd(_mm256_add_pd(magnitude(a), magnitude(c)), magnitude(s)));
    const __m256d distance = magnitude(_mm256_sub_pd(magnitude(away), _mm256_set1_pd(0.5)));
    _mm_storeu_si128(at, _mm256_cvtpd_epi32(r));
    const int nearHalf = _mm256_movemask_pd(_mm256_cmp_pd(distance, bound, _CMP_NGT_UQ));
    if (nearHalf != 0) [[unlikely]] {
      for (int k = 0; k < 4; ++k)
        if (nearHalf & (1 << k))
          buffer[i + k] = NearestOfTwoProductsNearAHalf(x[k], dry, wet[i + k], mix, scale);
    }
  }
  for (; i < count; ++i) buffer[i] = NearestOfTwoProducts(buffer[i], dry, wet[i], mix, scale);
}

}  // namespace
