/*
 * Records the mix into two buffers, then overwrites the mix with that recording read backwards.
 * One counter, pos, climbs while recording and falls during playback, so the turn needs no extra
 * step. Arming sets capacity, and processing zeroes it once playback ends, which makes later calls
 * return at once.
 */
#include "effects/Reverse.h"

#include <algorithm>
#include <climits>
#include <new>
#include <utility>

#include "engine/EngineState.h"

namespace tamboro {

ReverseBuffers MakeReverseBuffers(int frames) {
  ReverseBuffers buffers;
  // The upper bound keeps 2 * frames within int32_t.
  if (frames <= 0 || frames > INT32_MAX / 2) return buffers;
  const int32_t capacity = 2 * frames;
  // A failed allocation leaves the effect without buffers, which makes it pass the mix
  // unchanged instead of ending the program from a key press.
  buffers.left.reset(new (std::nothrow) int32_t[capacity]());
  buffers.right.reset(new (std::nothrow) int32_t[capacity]());
  if (!buffers.left || !buffers.right) return {};
  buffers.frames = capacity;
  return buffers;
}

void SwapReverseBuffers(EngineState& state, ReverseBuffers& buffers) noexcept {
  TReverse& rv = state.render.reverse;
  rv.bufLeft.swap(buffers.left);
  rv.bufRight.swap(buffers.right);
  std::swap(rv.allocated, buffers.frames);
  rv.capacity = 0;
  rv.recording = false;
  rv.pos = 0;
}

bool ReverseArm(EngineState& state, int frames) noexcept {
  TReverse& rv = state.render.reverse;
  rv.capacity = 0;
  rv.pos = 0;
  rv.recording = false;
  rv.minStart = frames > 0 ? frames / 16 : 0;
  // True here means larger buffers would not help: the effect stays idle and ReversePrepare
  // allocates nothing.
  if (frames <= 0 || frames > INT32_MAX / 2) return true;
  const int32_t capacity = 2 * frames;
  if (rv.allocated < capacity) return false;
  rv.capacity = capacity;
  rv.recording = true;
  return true;
}

void ReversePrepare(EngineState& state, int frames) {
  if (ReverseArm(state, frames)) return;
  ReverseBuffers buffers = MakeReverseBuffers(frames);
  SwapReverseBuffers(state, buffers);
  // The swap left the effect idle, so it is armed again; with empty buffers this fails and
  // capacity stays 0.
  ReverseArm(state, frames);
}

void ReverseRelease(EngineState& state) noexcept {
  TReverse& rv = state.render.reverse;
  rv.recording = false;
  if (rv.pos >= rv.minStart) return;
  // Kept buffers hold an older recording: what is played beyond this one is silence.
  if (rv.capacity > 0) {
    // With pos 1000 and minStart 5512, frames 1000 to 5511 become silence, which playback, running
    // downwards, reaches before the recording.
    const int32_t end = std::min(rv.minStart, rv.capacity);
    std::fill(rv.bufLeft.get() + rv.pos, rv.bufLeft.get() + end, 0);
    std::fill(rv.bufRight.get() + rv.pos, rv.bufRight.get() + end, 0);
  }
  rv.pos = rv.minStart;
}

void ReverseProcess(EngineState& state, int32_t* left, int32_t* right, int count,
                    bool& active) noexcept {
  TReverse& rv = state.render.reverse;
  if (rv.capacity == 0) return;
  for (int i = 0; i < count; ++i) {
    if (rv.recording) {
      rv.bufLeft[rv.pos] = left[i];
      rv.bufRight[rv.pos] = right[i];
      // A full buffer turns to playback on the next frame without a release, provided active is
      // true.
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
  // Recording needs active true as well: otherwise capacity drops to 0 after the first block.
  if (!active) rv.capacity = 0;
}

}  // namespace tamboro
