#include "effects/Reverse.h"

#include <new>

#include "engine/EngineState.h"

namespace tamboro {

namespace {
void ReleaseBuffers(TReverse& rv) noexcept {
  rv.bufLeft.reset();
  rv.bufRight.reset();
}
}  // namespace

void ReversePrepare(EngineState& state, int frames) noexcept {
  TReverse& rv = state.reverse;
  ReleaseBuffers(rv);
  rv.capacity = 0;
  rv.pos = 0;
  rv.recording = false;
  rv.minStart = frames > 0 ? frames / 16 : 0;
  if (frames <= 0 || frames > INT32_MAX / 2) return;
  const int32_t capacity = 2 * frames;
  // Two bars of silence; a failed allocation leaves the effect without buffers, which makes
  // it pass the mix unchanged instead of ending the program from a key press.
  rv.bufLeft.reset(new (std::nothrow) int32_t[capacity]());
  rv.bufRight.reset(new (std::nothrow) int32_t[capacity]());
  if (!rv.bufLeft || !rv.bufRight) {
    ReleaseBuffers(rv);
    return;
  }
  rv.capacity = capacity;
  rv.recording = true;
}

void ReverseRelease(EngineState& state) noexcept {
  TReverse& rv = state.reverse;
  rv.recording = false;
  if (rv.pos < rv.minStart) rv.pos = rv.minStart;
}

void ReverseProcess(EngineState& state, int32_t* left, int32_t* right, int count,
                    bool& active) noexcept {
  TReverse& rv = state.reverse;
  if (!rv.bufLeft || !rv.bufRight) return;
  for (int i = 0; i < count; ++i) {
    if (rv.recording) {
      rv.bufLeft[rv.pos] = left[i];
      rv.bufRight[rv.pos] = right[i];
      if (++rv.pos >= rv.capacity) rv.recording = false;
    } else if (active) {
      if (rv.pos > 0) {
        --rv.pos;
        left[i] = rv.bufLeft[rv.pos];
        right[i] = rv.bufRight[rv.pos];
      } else {
        active = false;
      }
    }
  }
  if (!active) ReleaseBuffers(rv);
}

}  // namespace tamboro
