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

// ceil() of a read position, which is never negative.
inline int32_t CeilOfPosition(double position) noexcept {
  const int32_t whole = static_cast<int32_t>(position);
  return whole + (whole < position ? 1 : 0);
}

// Mixes one voice into the accumulators until the slice or the sample ends. The exact read
// copies frames; the interpolating one weighs the frame at ceil(position) against the one
// before it, so a whole-number position reads the frame before it.
template <bool kStereo, bool kExact>
void PlayVoice(TVoice& voice, const int16_t* data, int32_t last, double gain, int32_t* left,
               int32_t* right, int frames) noexcept {
  double position = voice.position;
  const double step = voice.step;
  for (int j = 0; j < frames; ++j) {
    const int32_t hi = CeilOfPosition(position);
    int32_t l;
    int32_t r;
    if constexpr (kExact) {
      if constexpr (kStereo) {
        l = data[2 * hi];
        r = data[2 * hi + 1];
      } else {
        l = r = data[hi];
      }
    } else {
      const int32_t lo = hi > 0 ? hi - 1 : 0;
      const double f = position - std::trunc(position);
      if constexpr (kStereo) {
        l = NearestProductPlus(data[2 * lo], f, data[2 * hi] - data[2 * lo]);
        r = NearestProductPlus(data[2 * lo + 1], f, data[2 * hi + 1] - data[2 * lo + 1]);
      } else {
        l = r = NearestProductPlus(data[lo], f, data[hi] - data[lo]);
      }
    }
    position += step;
    if constexpr (kStereo) {
      left[j] += NearestProduct(l, gain);
      right[j] += NearestProduct(r, gain);
    } else {
      const int32_t value = NearestProduct(l, gain);
      left[j] += value;
      right[j] += value;
    }
    if (position > last) {
      voice.active = false;  // this frame was still mixed, the next ones are not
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
  if (last < 0 || CeilOfPosition(voice.position) > last) {
    voice.active = false;
    return;
  }
  const int16_t* data = sample.data.get();
  int32_t* left = state.mixLeft.data();
  int32_t* right = state.mixRight.data();
  const bool exact = !interpolateAlways && voice.step == 1.0;
  if (sample.stereo) {
    if (exact)
      PlayVoice<true, true>(voice, data, last, gain, left, right, frames);
    else
      PlayVoice<true, false>(voice, data, last, gain, left, right, frames);
  } else {
    if (exact)
      PlayVoice<false, true>(voice, data, last, gain, left, right, frames);
    else
      PlayVoice<false, false>(voice, data, last, gain, left, right, frames);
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
