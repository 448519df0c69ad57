// The engine state shared by the engine thread, which answers finished blocks, and the
// threads that play on it (key handlers, MIDI input), with the lamps read by the GUI thread.
// Built also under ThreadSanitizer (make tsan), where any unsynchronised access is a report.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

#include "effects/Reverse.h"
#include "effects/Stutter.h"
#include "engine/AudioCycle.h"
#include "engine/EngineLock.h"
#include "engine/Grooves.h"
#include "engine/Mixer.h"
#include "render_fixture.h"

namespace tamboro {
namespace {

using testing::MakeEngine;
using testing::SetSample;

// What a key handler does to the state, a different change each time.
void PlayLikeAKey(EngineState& s, EngineHost& host, int i) {
  const int pad = 1 + i % kPadCount;
  TriggerVoice(s, pad, 0.5);
  s.beatGrid[pad - 1][(i * 37) % (s.barCount * s.ticksPerBar)] = static_cast<uint8_t>(pad);
  switch (i % 8) {
    case 0:
      s.tempo = 60 + i % 200;
      ComputeTickLengths(s, host);
      break;
    case 1:
      SelectGroove(s, host, i % kGrooveCount);
      break;
    case 2:
      StutterStart(s, s.barLength, 128);
      s.stutterOn = !s.stutterOn;
      break;
    case 3:
      ReversePrepare(s, s.barLength);
      s.reverseArmed = true;
      s.reverseReleased = i % 3 == 0;
      break;
    case 4:
      s.flangerLeft.Setup(70, 31, 0.79);
      s.flangerRight.Setup(70, 32, 0.79);
      s.flangerOn = !s.flangerOn;
      break;
    case 5:
      s.barCount = 1 + i % 4;
      s.delayOn = !s.delayOn;
      s.overdriveOn = !s.overdriveOn;
      break;
    case 6:
      s.metronomeOn = !s.metronomeOn;
      ClearGrid(s);
      break;
    default:
      ResetTransport(s, host);  // the sync button
      break;
  }
}

TEST(EngineThreads, KeysAndRenderingShareTheStateOnlyUnderTheLock) {
  SilentHost host;
  auto s = MakeEngine(host, 0);
  s->bufferSize = 128;
  for (int pad = 0; pad <= kPadCount; ++pad) SetSample(*s, pad, testing::Ramp(3000, 100 * pad));
  ResetTransport(*s, host);

  constexpr int kBlocks = 3000;
  constexpr int kKeys = 1500;
  LampMailbox lamps;
  std::vector<int16_t> played(2 * 128);
  std::atomic<bool> rendering{true};
  int nonSilentBlocks = 0;

  std::thread engine([&] {
    for (int block = 0; block < kBlocks; ++block) {
      AnswerFinishedBlock(*s, host, lamps, [&] {
        std::copy_n(s->mixBuffer.begin(), 2 * s->bufferSize, played.begin());
      });
      bool sound = false;
      for (int16_t v : played) sound = sound || v != 0;
      nonSilentBlocks += sound;
      if (block % 16 == 0) std::this_thread::yield();
    }
    rendering = false;
  });
  // The GUI thread's key handlers take the lock through their wrapper; MIDI input takes the
  // mutex plainly.
  std::thread keys([&] {
    for (int i = 0; i < kKeys; ++i) {
      EngineLock lock;
      PlayLikeAKey(*s, host, i);
    }
  });
  std::thread midi([&] {
    for (int i = 0; i < kKeys; ++i) {
      std::unique_lock<std::mutex> lock(EngineMutex());
      TriggerVoice(*s, 1 + i % kPadCount, 0.8);
    }
  });
  int lampsTaken = 0;
  while (rendering) {
    lampsTaken += lamps.Take().has_value();
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
  engine.join();
  keys.join();
  midi.join();

  EXPECT_GT(nonSilentBlocks, kBlocks / 4);
  EXPECT_GT(lampsTaken, 0);
}

// A handler lets go of the lock around what waits and has it again afterwards; the engine
// thread answers blocks meanwhile.
TEST(EngineThreads, AHandlerLetsGoOfTheLockAroundAWait) {
  SilentHost host;
  auto s = MakeEngine(host, 0);
  LampMailbox lamps;
  EngineLock lock;
  ASSERT_TRUE(EngineLockHeld());
  {
    EngineLock again;  // a handler calling another keeps the one lock
    EXPECT_TRUE(EngineLockHeld());
  }
  ASSERT_TRUE(EngineLockHeld());
  const int tickBefore = s->tickIndex;
  {
    EngineUnlocked unlocked;
    EXPECT_FALSE(EngineLockHeld());
    std::thread engine([&] {
      for (int block = 0; block < 20; ++block) AnswerFinishedBlock(*s, host, lamps, [] {});
    });
    engine.join();
  }
  EXPECT_TRUE(EngineLockHeld());
  EXPECT_NE(s->tickIndex, tickBefore);
}

// The lamps reach the window when the block they belong to has been played: the blocks still
// queued on the device are not yet heard.
TEST(LampMailbox, PostsTheLampsOfTheBlockJustPlayed) {
  LampMailbox lamps;
  lamps.Restarted();
  for (uint8_t primed = 0; primed < 3; ++primed) lamps.Written(primed);
  EXPECT_FALSE(lamps.Take());
  const uint8_t rendered[] = {4, 5, 6, 7};
  for (int i = 0; i < 4; ++i) {
    lamps.Finished();
    EXPECT_EQ(lamps.Take(), std::optional<uint8_t>(i < 3 ? i : rendered[i - 3])) << i;
    EXPECT_FALSE(lamps.Take()) << "taken once";
    lamps.Written(rendered[i]);
  }
}

}  // namespace
}  // namespace tamboro
