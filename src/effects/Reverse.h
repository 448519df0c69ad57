#pragma once
// The reverse: records the mix from a sixteenth on and plays it backwards after release. One
// for both channels; its state lives in the engine state. Its two recording buffers are the
// only memory the effects own. They are made off the sound's path (MakeReverseBuffers),
// swapped in by a change, and kept between uses: arming and rendering never allocate or free.

#include <cstdint>
#include <memory>

namespace tamboro {

struct EngineState;

struct TReverse {
  std::unique_ptr<int32_t[]> bufLeft;  // kept while idle, for the next use
  std::unique_ptr<int32_t[]> bufRight;
  int32_t allocated = 0;  // frames each buffer holds
  int32_t capacity = 0;   // frames the current use records; 0 while idle
  int32_t pos = 0;        // recording position; during playback the frames still to play
  bool recording = false;
  int32_t minStart = 0;  // shortest reverse in frames
};

// Buffers for a reverse of bars of `frames` (two bars each); empty when `frames` is not
// positive or the memory is not there.
struct ReverseBuffers {
  std::unique_ptr<int32_t[]> left;
  std::unique_ptr<int32_t[]> right;
  int32_t frames = 0;
};
ReverseBuffers MakeReverseBuffers(int frames);

// Puts `buffers` into the state and hands the state's old ones back in `buffers`.
void SwapReverseBuffers(EngineState& state, ReverseBuffers& buffers) noexcept;

// Starts recording two bars of `frames` at the next ReverseProcess, with a shortest reverse of
// frames / 16. False, with the effect silent, when the buffers are too small for them.
bool ReverseArm(EngineState& state, int frames) noexcept;

// ReverseArm, with buffers made first when those kept are too small; for a caller that owns the
// state alone.
void ReversePrepare(EngineState& state, int frames);

// Stops recording; playback lasts at least minStart frames (silence beyond the recording).
void ReverseRelease(EngineState& state) noexcept;

// Records `count` frames or replaces them by the recording, last frame first; clears `active`
// and leaves the buffers idle when the playback has ended.
void ReverseProcess(EngineState& state, int32_t* left, int32_t* right, int count,
                    bool& active) noexcept;

}  // namespace tamboro
