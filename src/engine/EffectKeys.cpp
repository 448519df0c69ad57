/*
 * Translates key presses and releases into flags and setup that the rendering picks up later.
 * Stutter and flanger switch at once, while the reverse only leaves requests that StepTick carries
 * out on a sixteenth.
 */
#include "engine/EffectKeys.h"

#include "effects/Reverse.h"
#include "effects/Stutter.h"

namespace tamboro {

namespace {

// The flanger's depth, each side's sweep rate (a step apart, so the sides drift) and feedback.
constexpr int kFlangerDepth = 70;
constexpr int kFlangerLeftRate = 31;
constexpr int kFlangerRightRate = 32;
constexpr double kFlangerFeedback = 0.79;
// A stutter repeats a piece of 1/128 of the bar.
constexpr int kStutterDivisor = 128;

}  // namespace

bool EffectDown(EngineState& s, HeldEffect effect) noexcept {
  switch (effect) {
    case HeldEffect::kStutter:
      StutterStart(s, s.render.barLength, kStutterDivisor);
      s.render.stutterOn = true;
      return true;
    case HeldEffect::kReverse:
      // On failure no flag has changed yet, so the caller can make the buffers and arm afterwards.
      if (!ReverseArm(s, s.render.barLength)) return false;
      s.render.reverseArmed = true;
      // Silences a reverse still running from an earlier press until StepTick starts the new one.
      s.render.reverseActive = false;
      return true;
    case HeldEffect::kFlanger:
      SetUpFlangers(s);
      s.render.flangerOn = true;
      return true;
  }
  return true;
}

void EffectUp(EngineState& s, HeldEffect effect) noexcept {
  switch (effect) {
    case HeldEffect::kStutter:
      s.render.stutterOn = false;
      break;
    case HeldEffect::kReverse:
      // reverseActive stays as it is; StepTick calls ReverseRelease on the next sixteenth.
      s.render.reverseReleased = true;
      break;
    case HeldEffect::kFlanger:
      s.render.flangerOn = false;
      break;
  }
}

void SetUpFlangers(EngineState& s) noexcept {
  // Runs on each press, so a sample rate changed since the last one is picked up.
  s.render.flangerLeft.Setup(kFlangerDepth, kFlangerLeftRate, kFlangerFeedback, s.sampleRate);
  s.render.flangerRight.Setup(kFlangerDepth, kFlangerRightRate, kFlangerFeedback, s.sampleRate);
}

}  // namespace tamboro
