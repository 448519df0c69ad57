#include "engine/Mixer.h"

#include <algorithm>
#include <cmath>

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

// The mixing of one voice until the slice or its sample ends: after a frame moves the
// position past `last`, that frame is still mixed and the voice stops. Each variant works on
// two values at a time (two frames of a mono sample, or the left and right of a stereo one).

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

void PlayMonoExact(TVoice& voice, const int16_t* data, int32_t last, double gain, int32_t* left,
                   int32_t* right, int frames) noexcept {
  int32_t first;
  const int n = ExactFrames(voice, last, frames, first);
  const int16_t* src = data + first;
  int j = 0;
  for (; j + 1 < n; j += 2) {
    const IntPair v = NearestScaledPair(DoublePair{1.0 * src[j], 1.0 * src[j + 1]}, gain);
    left[j] += v[0];
    right[j] += v[0];
    left[j + 1] += v[1];
    right[j + 1] += v[1];
  }
  if (j < n) {
    const int32_t a = NearestProduct(src[j], gain);
    left[j] += a;
    right[j] += a;
  }
  EndExact(voice, last, n);
}

void PlayStereoExact(TVoice& voice, const int16_t* data, int32_t last, double gain, int32_t* left,
                     int32_t* right, int frames) noexcept {
  int32_t first;
  const int n = ExactFrames(voice, last, frames, first);
  const int16_t* src = data + 2 * first;
  for (int j = 0; j < n; ++j) {
    const IntPair v = NearestScaledPair(DoublePair{1.0 * src[2 * j], 1.0 * src[2 * j + 1]}, gain);
    left[j] += v[0];
    right[j] += v[1];
  }
  EndExact(voice, last, n);
}

void PlayMonoInterpolated(TVoice& voice, const int16_t* data, int32_t last, double gain,
                          int32_t* left, int32_t* right, int frames) noexcept {
  double position = voice.position;
  const double step = voice.step;
  int j = 0;
  while (j < frames) {
    const double next = position + step;
    const ReadPoint p0 = ReadPointAt(position);
    if (j + 1 < frames && next <= last) {
      const ReadPoint p1 = ReadPointAt(next);
      const DoublePair value = NearestProductPlusPair(
          DoublePair{1.0 * data[p0.lo], 1.0 * data[p1.lo]}, DoublePair{p0.f, p1.f},
          DoublePair{1.0 * (data[p0.hi] - data[p0.lo]), 1.0 * (data[p1.hi] - data[p1.lo])});
      const IntPair v = NearestScaledPair(value, gain);
      left[j] += v[0];
      right[j] += v[0];
      left[j + 1] += v[1];
      right[j + 1] += v[1];
      position = next + step;
      j += 2;
    } else {
      const int32_t v =
          NearestProduct(NearestProductPlus(data[p0.lo], p0.f, data[p0.hi] - data[p0.lo]), gain);
      left[j] += v;
      right[j] += v;
      position = next;
      j += 1;
    }
    if (position > last) {
      voice.active = false;
      break;
    }
  }
  voice.position = position;
}

void PlayStereoInterpolated(TVoice& voice, const int16_t* data, int32_t last, double gain,
                            int32_t* left, int32_t* right, int frames) noexcept {
  double position = voice.position;
  const double step = voice.step;
  for (int j = 0; j < frames; ++j) {
    const ReadPoint p = ReadPointAt(position);
    const int16_t* lo = data + 2 * p.lo;
    const int16_t* hi = data + 2 * p.hi;
    const DoublePair value =
        NearestProductPlusPair(DoublePair{1.0 * lo[0], 1.0 * lo[1]}, DoublePair{p.f, p.f},
                               DoublePair{1.0 * (hi[0] - lo[0]), 1.0 * (hi[1] - lo[1])});
    const IntPair v = NearestScaledPair(value, gain);
    left[j] += v[0];
    right[j] += v[1];
    position += step;
    if (position > last) {
      voice.active = false;
      break;
    }
  }
  voice.position = position;
}

void PlayVoiceInto(EngineState& state, TVoice& voice, double gain, bool interpolateAlways,
                   int frames) noexcept {
  const TSample& sample = state.sampleBank[voice.sampleIndex];
  const int32_t last = LastFrame(sample);
  // A voice whose sample was replaced by a shorter one under it stops without a sound
  // rather than reading past the new data.
  if (last < 0 || ReadPointAt(voice.position).hi > last) {
    voice.active = false;
    return;
  }
  const int16_t* data = sample.data.get();
  int32_t* left = state.mixLeft.data();
  int32_t* right = state.mixRight.data();
  const bool exact = !interpolateAlways && voice.step == 1.0;
  if (sample.stereo) {
    if (exact)
      PlayStereoExact(voice, data, last, gain, left, right, frames);
    else
      PlayStereoInterpolated(voice, data, last, gain, left, right, frames);
  } else {
    if (exact)
      PlayMonoExact(voice, data, last, gain, left, right, frames);
    else
      PlayMonoInterpolated(voice, data, last, gain, left, right, frames);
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
  std::fill_n(left, frames, 0);
  std::fill_n(right, frames, 0);

  bool metronomeSounding = false;
  for (TVoice& voice : state.voices) {
    if (!voice.active) continue;
    if (voice.sampleIndex == kMetronomeSample) {
      metronomeSounding = true;
      continue;
    }
    PlayVoiceInto(state, voice, kVoiceGain * voice.velocity, false, frames);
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
    for (TVoice& voice : state.voices) {
      if (voice.active && voice.sampleIndex == kMetronomeSample)
        PlayVoiceInto(state, voice, kMetronomeGain * voice.velocity, true, frames);
    }
  }

  int16_t* out = state.mixBuffer.data() + 2 * offset;
  for (int j = 0; j < frames; ++j) {
    out[2 * j] = Clip(left[j]);
    out[2 * j + 1] = Clip(right[j]);
  }
}

}  // namespace tamboro
