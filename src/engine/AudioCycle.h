#pragma once
// One turn of the audio cycle, run on the engine thread for every block the device hands
// back: the input that arrived since the last block is taken, the block rendered last goes to
// the device, then the next one is rendered, all under the engine lock. The lamps follow the
// blocks as they are heard (LampMailbox).

#include "engine/Clock.h"
#include "engine/EngineHost.h"
#include "engine/EngineLock.h"
#include "engine/EngineState.h"
#include "engine/LampMailbox.h"

namespace tamboro {

// Blocks on the device at all times: three rendered blocks queued ahead of the one playing.
constexpr uint32_t kBlocksInFlight = LampMailbox::kBlocksInFlight;

// `takeInput` plays the notes that arrived (it sounds from the first frame of the block
// rendered now); `handOver` queues mixBuffer's BlockFrames(state) frames on the device (it
// copies them).
template <typename TakeInput, typename HandOver>
void AnswerFinishedBlock(EngineState& state, EngineHost& host, LampMailbox& lamps,
                         TakeInput&& takeInput, HandOver&& handOver) {
  EngineLock lock(EngineLock::Holder::renderer);
  takeInput();
  lamps.Finished();
  handOver();
  lamps.Written(LampBits(host));
  RenderBlock(state, host);
}

}  // namespace tamboro
