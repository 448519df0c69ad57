#include "engine/Mixer.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/Rounding.h"

namespace tamboro {

namespace {

constexpr double kVoiceGain = 0.7;
constexpr double kMetronomeGain = 0.4;
constexpr double kFlangerMix = 0.89;
constexpr int32_t kOverdriveGain = 15;
constexpr int32_t kOverdriveDivisor = 6;
constexpr int32_t kSampleMin = -32768;
constexpr int32_t kSampleMax = 32767;

// The last frame index of a sample; -1 when it has no frame.
int32_t LastFrame(const TSample& sample) noexcept {
  if (!sample.data) return -1;
  return (sample.stereo ? sample.length / 2 : sample.length) - 1;
}

// Where a read position falls: the interpolating read weighs frame hi = ceil(position)
// against frame lo = hi - 1 (at least 0) by f = frac(position), so a whole-number position
// reads the frame before it. Positions are never negative.
struct ReadPoint {
  int32_t hi;
  int32_t lo;
  double f;
};

inline ReadPoint ReadPointAt(double position) noexcept {
  const int32_t whole = static_cast<int32_t>(position);
  const double f = position - whole;
  const int32_t hi = whole + (f > 0 ? 1 : 0);
  return {hi, hi > 0 ? hi - 1 : 0, f};
}

inline IntPair ToInt(DoublePair whole) noexcept { return __builtin_convertvector(whole, IntPair); }

inline DoublePair Widen(int32_t a, int32_t b) noexcept {
  return DoublePair{static_cast<double>(a), static_cast<double>(b)};
}

// A left/right pair of 16-bit values, widened in one go.
inline DoublePair WidenPair(const int16_t* values) noexcept {
#if defined(__SSE2__)
  int32_t bits;
  std::memcpy(&bits, values, sizeof bits);
  const __m128i packed = _mm_cvtsi32_si128(bits);
  return reinterpret_cast<DoublePair>(
      _mm_cvtepi32_pd(_mm_srai_epi32(_mm_unpacklo_epi16(packed, packed), 16)));
#else
  return Widen(values[0], values[1]);
#endif
}

// Four consecutive 16-bit values, widened as two pairs.
inline void WidenQuad(const int16_t* values, DoublePair& first, DoublePair& second) noexcept {
#if defined(__SSE2__)
  const __m128i packed = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(values));
  const __m128i wide = _mm_srai_epi32(_mm_unpacklo_epi16(packed, packed), 16);
  first = reinterpret_cast<DoublePair>(_mm_cvtepi32_pd(wide));
  second = reinterpret_cast<DoublePair>(_mm_cvtepi32_pd(_mm_unpackhi_epi64(wide, wide)));
#else
  first = Widen(values[0], values[1]);
  second = Widen(values[2], values[3]);
#endif
}

// The voices are summed into one interleaved accumulator (left, right, left, …), so a pair of
// frames or a left/right pair is one vector addition.
using IntQuad = int32_t __attribute__((vector_size(16)));

inline void AddQuad(int32_t* mix, IntQuad values) noexcept {
  IntQuad sum;
  std::memcpy(&sum, mix, sizeof sum);
  sum += values;
  std::memcpy(mix, &sum, sizeof sum);
}

// Adds frames j and j + 1 of a mono voice (the same value left and right).
inline void AddMono(int32_t* mix, int j, DoublePair values) noexcept {
  const IntPair v = ToInt(values);
  AddQuad(mix + 2 * j, IntQuad{v[0], v[0], v[1], v[1]});
}

// Adds frames j and j + 1 of a stereo voice, each a left/right pair.
inline void AddStereo(int32_t* mix, int j, DoublePair first, DoublePair second) noexcept {
  const IntPair a = ToInt(first);
  const IntPair b = ToInt(second);
  AddQuad(mix + 2 * j, IntQuad{a[0], a[1], b[0], b[1]});
}

// Adds one frame: a left/right pair.
inline void AddFrame(int32_t* mix, int j, DoublePair values) noexcept {
  const IntPair v = ToInt(values);
  mix[2 * j] += v[0];
  mix[2 * j + 1] += v[1];
}

// The mixing of one voice until the slice or its sample ends: after a frame moves the
// position past `last`, that frame is still mixed and the voice stops.

// Step exactly 1 from position 0: whole positions, frames copied. How many frames of the
// slice the voice still fills from `first`; the position moves on by as many.
int ExactFrames(const TVoice& voice, int32_t last, int frames, int32_t& first) noexcept {
  first = ReadPointAt(voice.position).hi;
  return static_cast<int>(std::min<int64_t>(frames, int64_t{last} - first + 1));
}

void EndExact(TVoice& voice, int32_t last, int played) noexcept {
  voice.position += played;
  if (voice.position > last) voice.active = false;
}

void PlayMonoExact(TVoice& voice, const int16_t* data, int32_t last, const ExactGain& gain,
                   int32_t* mix, int frames) noexcept {
  int32_t first;
  const int n = ExactFrames(voice, last, frames, first);
  const int16_t* src = data + first;
  int j = 0;
  for (; j + 3 < n; j += 4) {
    DoublePair v0;
    DoublePair v1;
    DoublePair a;
    DoublePair b;
    WidenQuad(src + j, a, b);
    NearestScaled(a, b, gain, v0, v1);
    AddMono(mix, j, v0);
    AddMono(mix, j + 2, v1);
  }
  for (; j < n; ++j) {
    const int32_t v = ToInt(NearestScaled(Widen(src[j], 0), gain))[0];
    mix[2 * j] += v;
    mix[2 * j + 1] += v;
  }
  EndExact(voice, last, n);
}

void PlayStereoExact(TVoice& voice, const int16_t* data, int32_t last, const ExactGain& gain,
                     int32_t* mix, int frames) noexcept {
  int32_t first;
  const int n = ExactFrames(voice, last, frames, first);
  const int16_t* src = data + 2 * first;
  int j = 0;
  for (; j + 1 < n; j += 2) {
    DoublePair v0;
    DoublePair v1;
    DoublePair a;
    DoublePair b;
    WidenQuad(src + 2 * j, a, b);
    NearestScaled(a, b, gain, v0, v1);
    AddStereo(mix, j, v0, v1);
  }
  if (j < n) AddFrame(mix, j, NearestScaled(WidenPair(src + 2 * j), gain));
  EndExact(voice, last, n);
}

// The interpolating read when every position of the slice lies on a grid of 2^-shift and
// shift <= 36: positions are then exact 64-bit integers in grid units (the double additions
// of the step lose nothing), and lo + f × (hi - lo) of two 16-bit values is an exact double,
// so rounding it needs no test for ties.
constexpr int kMaxGridShift = 36;

struct GridRead {
  int64_t position;  // in units of 2^-shift
  int64_t step;
  int shift;
  int count;  // frames of the slice the voice sounds in
  bool ends;  // whether it stops within the slice
};

bool GridReadOf(const TVoice& voice, int32_t last, int frames, GridRead& read) noexcept {
  const double unit = std::ldexp(1.0, kMaxGridShift);
  const double step = voice.step * unit;
  if (!(voice.step > 0) || !(step < 0x1p62) || step != std::floor(step)) return false;
  const int64_t fineStep = static_cast<int64_t>(step);
  const int shift = std::max(kMaxGridShift - __builtin_ctzll(fineStep), 0);
  const double scale = std::ldexp(1.0, shift);
  const double position = voice.position * scale;
  const double end = position + (frames + 1.0) * (voice.step * scale);
  if (!(voice.position >= 0) || !(end < 0x1p52) || position != std::floor(position)) return false;
  read.position = static_cast<int64_t>(position);
  read.step = static_cast<int64_t>(voice.step * scale);
  read.shift = shift;
  // The first frame whose following position passes last is the voice's final one.
  const int64_t lastUnits =
      last >= (int64_t{1} << (62 - shift)) ? (int64_t{1} << 62) : int64_t{last} << shift;
  const int64_t sounding = (lastUnits - read.position) / read.step + 1;
  read.ends = sounding <= frames;
  read.count = read.ends ? static_cast<int>(sounding) : frames;
  return true;
}

// The frame lo a grid position after the start reads together with lo + 1, and the weight of
// lo + 1 (0 at whole positions, which read lo alone).
struct GridPoint {
  int32_t lo;
  double f;
};

inline GridPoint GridPointAt(int64_t units, int shift, double unit) noexcept {
  const int64_t mask = (int64_t{1} << shift) - 1;
  return {static_cast<int32_t>((units - 1) >> shift), static_cast<double>(units & mask) * unit};
}

void EndGrid(TVoice& voice, const GridRead& read) noexcept {
  voice.position =
      std::ldexp(static_cast<double>(read.position + read.count * read.step), -read.shift);
  if (read.ends) voice.active = false;
}

void PlayMonoGrid(TVoice& voice, const int16_t* data, const GridRead& read, const ExactGain& gain,
                  int32_t* mix) noexcept {
  const double unit = std::ldexp(1.0, -read.shift);
  int64_t units = read.position;
  const int n = read.count;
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
    NearestScaled(interpolate(p0, p1), interpolate(p2, p3), gain, v0, v1);
    AddMono(mix, j, v0);
    AddMono(mix, j + 2, v1);
    units += 4 * read.step;
  }
  for (; j < n; ++j) {
    const GridPoint p = GridPointAt(units, read.shift, unit);
    const int32_t v = ToInt(NearestScaled(interpolate(p, p), gain))[0];
    mix[2 * j] += v;
    mix[2 * j + 1] += v;
    units += read.step;
  }
  EndGrid(voice, read);
}

void PlayStereoGrid(TVoice& voice, const int16_t* data, const GridRead& read, const ExactGain& gain,
                    int32_t* mix) noexcept {
  const double unit = std::ldexp(1.0, -read.shift);
  int64_t units = read.position;
  const int n = read.count;
  auto interpolate = [&](GridPoint p) noexcept {
    DoublePair a;
    DoublePair b;
    WidenQuad(data + 2 * p.lo, a, b);
    return RoundHalfEven(a + DoublePair{p.f, p.f} * (b - a));
  };
  int j = 0;
  for (; j + 1 < n; j += 2) {
    const GridPoint p0 = GridPointAt(units, read.shift, unit);
    const GridPoint p1 = GridPointAt(units + read.step, read.shift, unit);
    DoublePair v0;
    DoublePair v1;
    NearestScaled(interpolate(p0), interpolate(p1), gain, v0, v1);
    AddStereo(mix, j, v0, v1);
    units += 2 * read.step;
  }
  if (j < n)
    AddFrame(mix, j, NearestScaled(interpolate(GridPointAt(units, read.shift, unit)), gain));
  EndGrid(voice, read);
}

// Any other interpolating read (a step finer than the grid allows): frame by frame, each
// interpolation settled exactly.
void PlayInterpolated(TVoice& voice, const int16_t* data, bool stereo, int32_t last,
                      const ExactGain& gain, int32_t* mix, int frames) noexcept {
  const int channels = stereo ? 2 : 1;
  const int second = stereo ? 1 : 0;
  double position = voice.position;
  for (int j = 0; j < frames; ++j) {
    const ReadPoint p = ReadPointAt(position);
    const int16_t* lo = data + channels * p.lo;
    const int16_t* hi = data + channels * p.hi;
    const DoublePair values = Widen(NearestProductPlus(lo[0], p.f, hi[0] - lo[0]),
                                    NearestProductPlus(lo[second], p.f, hi[second] - lo[second]));
    AddFrame(mix, j, NearestScaled(values, gain));
    position += voice.step;
    if (position > last) {
      voice.active = false;
      break;
    }
  }
  voice.position = position;
}

void PlayVoiceInto(const EngineState& state, TVoice& voice, double gain, bool interpolateAlways,
                   int32_t* mix, int frames) noexcept {
  const TSample& sample = state.sampleBank[voice.sampleIndex];
  const int32_t last = LastFrame(sample);
  // A voice whose sample was replaced by a shorter one under it stops without a sound
  // rather than reading past the new data.
  if (last < 0 || ReadPointAt(voice.position).hi > last) {
    voice.active = false;
    return;
  }
  const int16_t* data = sample.data.get();
  const ExactGain exactGain = SplitGain(gain);
  if (!interpolateAlways && voice.step == 1.0) {
    if (sample.stereo)
      PlayStereoExact(voice, data, last, exactGain, mix, frames);
    else
      PlayMonoExact(voice, data, last, exactGain, mix, frames);
    return;
  }
  if (voice.position == 0 && frames > 0) {  // the first frame reads frame 0 alone
    PlayInterpolated(voice, data, sample.stereo, last, exactGain, mix, 1);
    if (!voice.active || frames == 1) return;
    mix += 2;
    frames -= 1;
  }
  GridRead read;
  if (!GridReadOf(voice, last, frames, read)) {
    PlayInterpolated(voice, data, sample.stereo, last, exactGain, mix, frames);
  } else if (sample.stereo) {
    PlayStereoGrid(voice, data, read, exactGain, mix);
  } else {
    PlayMonoGrid(voice, data, read, exactGain, mix);
  }
}

void Overdrive(int32_t* buffer, int frames) noexcept {
  for (int i = 0; i < frames; ++i) {
    const int64_t driven =
        std::clamp<int64_t>(int64_t{buffer[i]} * kOverdriveGain, kSampleMin, kSampleMax);
    buffer[i] = static_cast<int32_t>(driven / kOverdriveDivisor);  // truncates toward zero
  }
}

int16_t Clip(int32_t value) noexcept {
  return static_cast<int16_t>(std::clamp(value, kSampleMin, kSampleMax));
}

}  // namespace

bool SampleCanSound(const TSample& sample) noexcept {
  return LastFrame(sample) >= 0 && std::isfinite(sample.ratio) && sample.ratio > 0.0f;
}

void TriggerVoice(EngineState& state, int pad, double velocity) noexcept {
  if (pad < 0 || pad > kPadCount) return;
  if (pad > 0 && !state.padEnabled[pad - 1]) return;
  const int sampleIndex = pad > 0 ? pad + kPadCount * state.kitIndex : kMetronomeSample;
  if (sampleIndex < 0 || sampleIndex >= kSampleBankSize) return;
  const TSample& sample = state.sampleBank[sampleIndex];
  if (!SampleCanSound(sample)) return;
  for (TVoice& voice : state.voices) {
    if (voice.active) continue;
    voice = TVoice{true, sampleIndex, 0.0, static_cast<double>(sample.ratio), velocity};
    return;
  }
  // All slots sound: the hit is dropped, no sounding voice is taken over.
}

void MixSlice(EngineState& state, int frames, int offset) noexcept {
  int32_t* left = state.mixLeft.data();
  int32_t* right = state.mixRight.data();
  int32_t mix[2 * kMaxBufferSize];
  std::fill_n(mix, 2 * frames, 0);

  bool metronomeSounding = false;
  for (TVoice& voice : state.voices) {
    if (!voice.active) continue;
    if (voice.sampleIndex == kMetronomeSample) {
      metronomeSounding = true;
      continue;
    }
    PlayVoiceInto(state, voice, kVoiceGain * voice.velocity, false, mix, frames);
  }
  for (int j = 0; j < frames; ++j) {
    left[j] = mix[2 * j];
    right[j] = mix[2 * j + 1];
  }

  if (state.overdriveOn) {
    Overdrive(left, frames);
    Overdrive(right, frames);
  }
  if (state.stutterOn) StutterProcess(state, left, right, frames);
  if (state.flangerOn) {
    state.flangerLeft.Process(left, frames, kFlangerMix);
    state.flangerRight.Process(right, frames, kFlangerMix);
  }
  if (state.reverseActive) ReverseProcess(state, left, right, frames, state.reverseActive);
  if (state.delayOn) {
    state.delayLeft.Process(left, frames, state.delayLevel);
    state.delayRight.Process(right, frames, state.delayLevel);
  }

  // The metronome comes after the chain, so no effect colours it.
  if (metronomeSounding) {
    std::fill_n(mix, 2 * frames, 0);
    for (TVoice& voice : state.voices) {
      if (voice.active && voice.sampleIndex == kMetronomeSample)
        PlayVoiceInto(state, voice, kMetronomeGain * voice.velocity, true, mix, frames);
    }
    for (int j = 0; j < frames; ++j) {
      left[j] += mix[2 * j];
      right[j] += mix[2 * j + 1];
    }
  }

  int16_t* out = state.mixBuffer.data() + 2 * offset;
  for (int j = 0; j < frames; ++j) {
    out[2 * j] = Clip(left[j]);
    out[2 * j + 1] = Clip(right[j]);
  }
}

}  // namespace tamboro
