#pragma once
// One turn of the audio cycle, run on the engine thread for every block the device hands
// back, under the engine lock: the block rendered last goes to the device, then the next one
// is rendered. The lamps follow the blocks as they are heard (LampMailbox).

#include "engine/Clock.h"
#include "engine/EngineHost.h"
#include "engine/EngineLock.h"
#include "engine/EngineState.h"
#include "engine/LampMailbox.h"

namespace tamboro {

// `handOver` queues mixBuffer's BlockFrames(state) frames on the device (it copies them).
template <typename HandOver>
void AnswerFinishedBlock(EngineState& state, EngineHost& host, LampMailbox& lamps,
                         HandOver&& handOver) {
  EngineLock lock;
  lamps.Finished();
  handOver();
  lamps.Written(LampBits(host));
  RenderBlock(state, host);
}

}  // namespace tamboro
