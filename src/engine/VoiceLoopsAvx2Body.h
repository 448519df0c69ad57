// The voice loops in four lanes of AVX2. No include guard: VoiceLoopsAvx2.cpp includes this
// file once per version, each time inside the version's own namespace and target region, with
// TAMBORO_FMA_LOOPS 1 for the version that rounds products with fused multiply-adds.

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

// nearest(v × gain) of the exact products of four whole numbers |v| < 2^26, as 32-bit integers.
inline __m128i NearestScaled(__m256d v, const Gain4& g) noexcept {
#if TAMBORO_FMA_LOOPS
  // The fused v × gain + 1.5 × 2^52 is rounded once, to the integer nearest the exact product
  // (a tie to the even one) plus 1.5 × 2^52, and that integer is the low half of its bits.
  const __m256d biased = _mm256_fmadd_pd(v, g.gain, _mm256_set1_pd(kRoundingShift));
  const __m256i lowHalves = _mm256_setr_epi32(0, 2, 4, 6, 0, 2, 4, 6);
  return _mm256_castsi256_si128(
      _mm256_permutevar8x32_epi32(_mm256_castpd_si256(biased), lowHalves));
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
  return _mm256_cvtpd_epi32(_mm256_add_pd(r, correction));
#endif
}

inline void AddTo(int32_t* sums, __m128i values) noexcept {
  auto* at = reinterpret_cast<__m128i*>(sums);
  _mm_storeu_si128(at, _mm_add_epi32(_mm_loadu_si128(at), values));
}

void Scale(const int16_t* values, int count, double gain, int32_t* sums) noexcept {
  const Gain4 g = Gain4Of(gain);
  int i = 0;
  for (; i + 4 <= count; i += 4) {
    const __m128i packed = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(values + i));
    AddTo(sums + i, NearestScaled(_mm256_cvtepi32_pd(_mm_cvtepi16_epi32(packed)), g));
  }
  for (; i < count; ++i) sums[i] += NearestProduct(values[i], gain);
}

// Positions of a grid read as doubles (exact there) and what four consecutive frames read.
struct GridFrames {
  double first;
  double step;
  __m256d position;  // of the four frames
  __m256d advance;
};

inline GridFrames GridFramesOf(const GridRead& read) noexcept {
  const double first = std::ldexp(static_cast<double>(read.position), -read.shift);
  const double step = std::ldexp(static_cast<double>(read.step), -read.shift);
  const __m256d offsets = _mm256_mul_pd(_mm256_set1_pd(step), _mm256_setr_pd(0, 1, 2, 3));
  return {first, step, _mm256_add_pd(_mm256_set1_pd(first), offsets), _mm256_set1_pd(4 * step)};
}

// Frame lo = ceil(p) - 1 of four positions, and the weight frac(p) of frame lo + 1.
inline __m128i LowFrames(__m256d position) noexcept {
  const __m256d hi = _mm256_round_pd(position, _MM_FROUND_TO_POS_INF | _MM_FROUND_NO_EXC);
  return _mm_sub_epi32(_mm256_cvttpd_epi32(hi), _mm_set1_epi32(1));
}

inline __m256d Weights(__m256d position) noexcept {
  return _mm256_sub_pd(position,
                       _mm256_round_pd(position, _MM_FROUND_TO_NEG_INF | _MM_FROUND_NO_EXC));
}

// nearest(a + f × (b - a)): exact before its rounding, so a tie is a true one.
inline __m256d Interpolate(__m256d a, __m256d b, __m256d f) noexcept {
  return _mm256_round_pd(_mm256_add_pd(a, _mm256_mul_pd(f, _mm256_sub_pd(b, a))), kToNearest);
}

// One frame's side the plain way, for the last frames of a read.
inline int32_t ScaledFrame(const int16_t* data, int channels, int side, double p,
                           double gain) noexcept {
  const auto lo = static_cast<int32_t>(std::ceil(p)) - 1;
  const int32_t a = data[channels * lo + side];
  const int32_t b = data[channels * (lo + 1) + side];
  return NearestProduct(NearestProductPlus(a, p - std::floor(p), b - a), gain);
}

void MonoGrid(const int16_t* data, const GridRead& read, double gain, int32_t* sums) noexcept {
  const Gain4 g = Gain4Of(gain);
  GridFrames frames = GridFramesOf(read);
  int j = 0;
  for (; j + 4 <= read.count; j += 4) {
    // Each lane loads the 16-bit values of frames lo and lo + 1 together.
    const __m128i pairs =
        _mm_i32gather_epi32(reinterpret_cast<const int*>(data), LowFrames(frames.position), 2);
    const __m256d a = _mm256_cvtepi32_pd(_mm_srai_epi32(_mm_slli_epi32(pairs, 16), 16));
    const __m256d b = _mm256_cvtepi32_pd(_mm_srai_epi32(pairs, 16));
    AddTo(sums + j, NearestScaled(Interpolate(a, b, Weights(frames.position)), g));
    frames.position = _mm256_add_pd(frames.position, frames.advance);
  }
  for (; j < read.count; ++j) sums[j] += ScaledFrame(data, 1, 0, frames.first + j * frames.step, gain);
}

void StereoGrid(const int16_t* data, const GridRead& read, double gain, int32_t* sums) noexcept {
  const Gain4 g = Gain4Of(gain);
  GridFrames frames = GridFramesOf(read);
  const __m256i lows = _mm256_setr_epi32(0, 1, 4, 5, 0, 1, 4, 5);
  const __m256i highs = _mm256_setr_epi32(2, 3, 6, 7, 2, 3, 6, 7);
  int j = 0;
  for (; j + 4 <= read.count; j += 4) {
    // Each lane loads left and right of frames lo and lo + 1 together.
    const __m256i quads = _mm256_i32gather_epi64(reinterpret_cast<const long long*>(data),
                                                 LowFrames(frames.position), 4);
    const __m256d f = Weights(frames.position);
    const __m128i halves[2] = {_mm256_castsi256_si128(quads), _mm256_extracti128_si256(quads, 1)};
    const __m256d weights[2] = {_mm256_permute4x64_pd(f, 0x50), _mm256_permute4x64_pd(f, 0xFA)};
    for (int h = 0; h < 2; ++h) {  // frames j + 2h and j + 2h + 1, each left then right
      const __m256i wide = _mm256_cvtepi16_epi32(halves[h]);
      const __m256d a =
          _mm256_cvtepi32_pd(_mm256_castsi256_si128(_mm256_permutevar8x32_epi32(wide, lows)));
      const __m256d b =
          _mm256_cvtepi32_pd(_mm256_castsi256_si128(_mm256_permutevar8x32_epi32(wide, highs)));
      AddTo(sums + 2 * (j + 2 * h), NearestScaled(Interpolate(a, b, weights[h]), g));
    }
    frames.position = _mm256_add_pd(frames.position, frames.advance);
  }
  for (; j < read.count; ++j) {
    const double p = frames.first + j * frames.step;
    sums[2 * j] += ScaledFrame(data, 2, 0, p, gain);
    sums[2 * j + 1] += ScaledFrame(data, 2, 1, p, gain);
  }
}

}  // namespace
