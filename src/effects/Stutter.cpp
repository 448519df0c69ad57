/*
 * Records a short piece of the mix at half level, then plays it over the input in place. While
 * captured is below size, input goes to the rings and the output; after that the rings are read at
 * playPos. StutterStart resets both counters, StutterRestart only captured.
 */
#include "effects/Stutter.h"

#include <algorithm>

#include "engine/EngineState.h"
#include "engine/Rounding.h"

namespace tamboro {

namespace {
// Grabbed frames this close to the ring's end are divided further, by 2, 4, … 30.
constexpr int32_t kFadeFrames = 16;
}  // namespace

void StutterStart(EngineState& state, int frames, int divisor) noexcept {
  TStutter& st = state.render.stutter;
  if (divisor > 0) {
    const int64_t longest = FramesAtRate(TStutter::kMaxSize, state.sampleRate);
    // The inner clamp keeps the upper bound at 16 or more, as std::clamp needs, and inside the
    // ring. 105840 frames over 128 give 827.
    st.size = static_cast<int32_t>(std::clamp<int64_t>(
        NearestQuotient(frames, divisor), TStutter::kMinSize,
        std::clamp<int64_t>(longest, TStutter::kMinSize, TStutter::kRingSize - 1)));
  }
  st.captured = 0;
  st.playPos = 0;
}

void StutterRestart(EngineState& state) noexcept { state.render.stutter.captured = 0; }

void StutterProcess(EngineState& state, int32_t* left, int32_t* right, int count) noexcept {
  TStutter& st = state.render.stutter;
  for (int i = 0; i < count; ++i) {
    int32_t l;
    int32_t r;
    if (st.captured >= st.size) {
      l = st.ringLeft[st.playPos];
      r = st.ringRight[st.playPos];
    } else {
      l = static_cast<int32_t>(NearestQuotient(left[i], 2));
      r = static_cast<int32_t>(NearestQuotient(right[i], 2));
      // playPos stays below size, so k is at least 1: k = 15 divides by 2, k = 1 by 30.
      const int32_t k = st.size - st.playPos;
      if (k < kFadeFrames) {
        const int32_t divisor = (kFadeFrames - k) * 2;
        l = static_cast<int32_t>(NearestQuotient(l, divisor));
        r = static_cast<int32_t>(NearestQuotient(r, divisor));
      }
      st.ringLeft[st.captured] = l;
      st.ringRight[st.captured] = r;
      ++st.captured;
    }
    left[i] = l;
    right[i] = r;
    if (++st.playPos >= st.size) st.playPos = 0;
  }
}

}  // namespace tamboro
