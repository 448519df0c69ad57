#include "engine/Mixer.h"

#include <algorithm>
#include <cmath>

#include "engine/VoicePlay.h"

namespace tamboro {

namespace {

constexpr double kVoiceGain = 0.7;
constexpr double kMetronomeGain = 0.4;
constexpr double kFlangerMix = 0.89;
constexpr int32_t kOverdriveGain = 15;
constexpr int32_t kOverdriveDivisor = 6;
constexpr int32_t kSampleMin = -32768;
constexpr int32_t kSampleMax = 32767;

// Sums beyond ±2185 drive the output to its limit, so clamping them first keeps the product
// in 32 bits, where the loop vectorizes.
constexpr int32_t kOverdriveInput = 2185;

void Overdrive(int32_t* buffer, int frames) noexcept {
  for (int i = 0; i < frames; ++i) {
    const int32_t driven = std::clamp(
        std::clamp(buffer[i], -kOverdriveInput, kOverdriveInput) * kOverdriveGain, kSampleMin,
        kSampleMax);
    buffer[i] = driven / kOverdriveDivisor;  // truncates toward zero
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
  int32_t mono[kMaxBufferSize];
  int32_t stereo[2 * kMaxBufferSize];
  const SliceSums sums{mono, stereo};
  std::fill_n(mono, frames, 0);
  std::fill_n(stereo, 2 * frames, 0);

  bool metronomeSounding = false;
  for (TVoice& voice : state.voices) {
    if (!voice.active) continue;
    if (voice.sampleIndex == kMetronomeSample) {
      metronomeSounding = true;
      continue;
    }
    PlayVoice(state, voice, kVoiceGain * voice.velocity, false, sums, frames);
  }
  for (int j = 0; j < frames; ++j) {
    left[j] = mono[j] + stereo[2 * j];
    right[j] = mono[j] + stereo[2 * j + 1];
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
    std::fill_n(mono, frames, 0);
    std::fill_n(stereo, 2 * frames, 0);
    for (TVoice& voice : state.voices) {
      if (voice.active && voice.sampleIndex == kMetronomeSample)
        PlayVoice(state, voice, kMetronomeGain * voice.velocity, true, sums, frames);
    }
    for (int j = 0; j < frames; ++j) {
      left[j] += mono[j] + stereo[2 * j];
      right[j] += mono[j] + stereo[2 * j + 1];
    }
  }

  int16_t* out = state.mixBuffer.data() + 2 * offset;
  for (int j = 0; j < frames; ++j) {
    out[2 * j] = Clip(left[j]);
    out[2 * j + 1] = Clip(right[j]);
  }
}

}  // namespace tamboro
