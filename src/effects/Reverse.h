#pragma once
// The reverse: records the mix from a sixteenth on and plays it backwards after release. One
// for both channels; its state lives in the engine state. Its two recording buffers are the
// only memory the effects allocate, in ReversePrepare on a key press, never while rendering.

#include <cstdint>
#include <memory>

namespace tamboro {

struct EngineState;

struct TReverse {
  std::unique_ptr<int32_t[]> bufLeft;  // absent while idle
  std::unique_ptr<int32_t[]> bufRight;
  int32_t capacity = 0;  // frames each buffer holds
  int32_t pos = 0;       // recording position; during playback the frames still to play
  bool recording = false;
  int32_t minStart = 0;  // shortest reverse in frames
};

// New silent buffers of two bars (2 × frames) and a shortest reverse of frames / 16; starts
// recording at the next ReverseProcess. Without memory for the buffers the effect stays silent.
void ReversePrepare(EngineState& state, int frames) noexcept;

// Stops recording; playback lasts at least minStart frames.
void ReverseRelease(EngineState& state) noexcept;

// Records `count` frames or replaces them by the recording, last frame first; clears `active`
// and frees the buffers when the playback has ended.
void ReverseProcess(EngineState& state, int32_t* left, int32_t* right, int count,
                    bool& active) noexcept;

}  // namespace tamboro
