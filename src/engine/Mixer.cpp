#include "engine/Mixer.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/SampleRate.h"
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
// in 32 bits. The quotient goes through a double: x × (1/6) in double is off by far less than
// the 1/6 that separates any non-whole quotient of a 16-bit x from a whole number, so its
// truncation is that of x / 6. Four sums at a time, without branches.
constexpr int32_t kOverdriveInput = 2185;

using IntQuad = int32_t __attribute__((vector_size(16)));
using DoubleQuad = double __attribute__((vector_size(32)));

inline IntQuad Clamp(IntQuad x, int32_t low, int32_t high) noexcept {
  const IntQuad lows = IntQuad{} + low;
  const IntQuad highs = IntQuad{} + high;
  x = x < lows ? lows : x;
  return x > highs ? highs : x;
}

inline IntQuad Drive(IntQuad x) noexcept {
  const IntQuad driven =
      Clamp(Clamp(x, -kOverdriveInput, kOverdriveInput) * kOverdriveGain, kSampleMin, kSampleMax);
  const DoubleQuad quotient =
      __builtin_convertvector(driven, DoubleQuad) * (1.0 / kOverdriveDivisor);
  return __builtin_convertvector(quotient, IntQuad);  // toward zero
}

void Overdrive(int32_t* buffer, int frames) noexcept {
  int i = 0;
  for (; i + 4 <= frames; i += 4) {
    IntQuad x;
    std::memcpy(&x, buffer + i, sizeof x);
    x = Drive(x);
    std::memcpy(buffer + i, &x, sizeof x);
  }
  if (i == frames) return;
  const size_t rest = sizeof(int32_t) * (frames - i);
  IntQuad x{};
  std::memcpy(&x, buffer + i, rest);
  x = Drive(x);
  std::memcpy(buffer + i, &x, rest);
}

int16_t Clip(int32_t value) noexcept {
  return static_cast<int16_t>(std::clamp(value, kSampleMin, kSampleMax));
}

// Starts the fade of every sounding voice of the other pads in `pad`'s choke group of the
// current kit. A pad never chokes itself, and a fade once started runs its course.
void Choke(EngineState& state, int pad) noexcept {
  if (state.song.kitIndex < 0 || state.song.kitIndex >= kMaxKits) return;
  const std::array<uint8_t, kPadCount>& groups = state.kits->chokeGroups[state.song.kitIndex];
  const uint8_t group = groups[pad - 1];
  if (group == 0) return;
  const int32_t fade = ChokeFadeFrames(state.sampleRate);
  const int first = 1 + kPadCount * state.song.kitIndex;
  for (TVoice& voice : state.render.voices) {
    const int other = voice.sampleIndex - first;
    if (!voice.active || voice.fadeLeft > 0 || other < 0 || other >= kPadCount ||
        other == pad - 1 || groups[other] != group)
      continue;
    voice.fadeLeft = fade;
  }
}

}  // namespace

bool SampleCanSound(const TSample& sample) noexcept {
  return LastFrame(sample) >= 0 && std::isfinite(sample.ratio) && sample.ratio > 0.0f;
}

void TriggerVoice(EngineState& state, int pad, double velocity) noexcept {
  if (pad < 0 || pad > kPadCount) return;
  if (pad > 0 && !state.song.padEnabled[pad - 1]) return;
  const int sampleIndex = pad > 0 ? pad + kPadCount * state.song.kitIndex : kMetronomeSample;
  if (sampleIndex < 0 || sampleIndex >= kSampleBankSize) return;
  const TSample& sample = state.kits->sampleBank[sampleIndex];
  if (!SampleCanSound(sample)) return;
  if (pad > 0) Choke(state, pad);
  for (TVoice& voice : state.render.voices) {
    if (voice.active) continue;
    voice = TVoice{true, sampleIndex, 0.0, static_cast<double>(sample.ratio), velocity};
    if (pad > 0) state.render.padsSounded |= static_cast<uint16_t>(1u << (pad - 1));
    return;
  }
  // All slots sound: the hit is dropped, no sounding voice is taken over.
}

void MixSlice(EngineState& state, int frames, int offset) noexcept {
  int32_t* left = state.render.mixLeft.data();
  int32_t* right = state.render.mixRight.data();
  int32_t mono[kMaxBufferSize];
  int32_t stereo[2 * kMaxBufferSize];
  const SliceSums sums{mono, stereo};
  std::fill_n(mono, frames, 0);
  std::fill_n(stereo, 2 * frames, 0);

  bool metronomeSounding = false;
  for (TVoice& voice : state.render.voices) {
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

  if (state.song.overdriveOn) {
    Overdrive(left, frames);
    Overdrive(right, frames);
  }
  if (state.render.stutterOn) StutterProcess(state, left, right, frames);
  if (state.render.flangerOn) {
    state.render.flangerLeft.Process(left, frames, kFlangerMix);
    state.render.flangerRight.Process(right, frames, kFlangerMix);
  }
  if (state.render.reverseActive)
    ReverseProcess(state, left, right, frames, state.render.reverseActive);
  if (state.song.delayOn) {
    state.render.delayLeft.Process(left, frames, state.song.delayLevel);
    state.render.delayRight.Process(right, frames, state.song.delayLevel);
  }

  // The metronome comes after the chain, so no effect colours it.
  if (metronomeSounding) {
    std::fill_n(mono, frames, 0);
    std::fill_n(stereo, 2 * frames, 0);
    for (TVoice& voice : state.render.voices) {
      if (voice.active && voice.sampleIndex == kMetronomeSample)
        PlayVoice(state, voice, kMetronomeGain * voice.velocity, true, sums, frames);
    }
    for (int j = 0; j < frames; ++j) {
      left[j] += mono[j] + stereo[2 * j];
      right[j] += mono[j] + stereo[2 * j + 1];
    }
  }

  int16_t* out = state.render.mixBuffer.data() + 2 * offset;
  for (int j = 0; j < frames; ++j) {
    out[2 * j] = Clip(left[j]);
    out[2 * j + 1] = Clip(right[j]);
  }
}

}  // namespace tamboro
