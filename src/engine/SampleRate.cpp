#include "engine/SampleRate.h"

#include <algorithm>

#include "engine/EffectKeys.h"
#include "engine/Grooves.h"

namespace tamboro {

float SampleRatio(int32_t fileRate, int32_t sampleRate) noexcept {
  return static_cast<float>(static_cast<double>(fileRate) / sampleRate);
}

int32_t ChokeFadeFrames(int32_t sampleRate) noexcept {
  return static_cast<int32_t>(std::max<int64_t>(FramesAtRate(kChokeFadeFrames, sampleRate), 1));
}

bool SetSampleRate(EngineState& s, int32_t rate) {
  if (rate < kMinSampleRate || rate > kMaxSampleRate) return false;
  if (rate == s.sampleRate) return true;
  const int32_t oldFade = ChokeFadeFrames(s.sampleRate);
  s.sampleRate = rate;
  for (TSample& sample : s.kits->sampleBank) sample.ratio = SampleRatio(sample.fileRate, rate);
  // A sounding voice goes on at its sample's new step, and a fading one with as much of its
  // fade left in time.
  const int32_t fade = ChokeFadeFrames(rate);
  for (TVoice& voice : s.render.voices) {
    if (!voice.active || voice.sampleIndex < 0 || voice.sampleIndex >= kSampleBankSize) continue;
    voice.step = s.kits->sampleBank[voice.sampleIndex].ratio;
    if (voice.fadeLeft > 0) {
      const int64_t left = NearestQuotient(int64_t{voice.fadeLeft} * fade, oldFade);
      voice.fadeLeft = static_cast<int32_t>(std::clamp<int64_t>(left, 1, fade));
    }
  }
  // The echoes in the lines were spaced for the old rate.
  s.render.delayLeft.Create(rate);
  s.render.delayRight.Create(rate);
  DeriveTickLengths(s);
  if (s.render.flangerOn) SetUpFlangers(s);
  return true;
}

}  // namespace tamboro
