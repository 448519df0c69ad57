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
      StutterStart(s, s.barLength, kStutterDivisor);
      s.stutterOn = true;
      return true;
    case HeldEffect::kReverse:
      if (!ReverseArm(s, s.barLength)) return false;
      s.reverseArmed = true;
      s.reverseActive = false;
      return true;
    case HeldEffect::kFlanger:
      SetUpFlangers(s);
      s.flangerOn = true;
      return true;
  }
  return true;
}

void EffectUp(EngineState& s, HeldEffect effect) noexcept {
  switch (effect) {
    case HeldEffect::kStutter:
      s.stutterOn = false;
      break;
    case HeldEffect::kReverse:
      s.reverseReleased = true;
      break;
    case HeldEffect::kFlanger:
      s.flangerOn = false;
      break;
  }
}

void SetUpFlangers(EngineState& s) noexcept {
  s.flangerLeft.Setup(kFlangerDepth, kFlangerLeftRate, kFlangerFeedback, s.sampleRate);
  s.flangerRight.Setup(kFlangerDepth, kFlangerRightRate, kFlangerFeedback, s.sampleRate);
}

}  // namespace tamboro
