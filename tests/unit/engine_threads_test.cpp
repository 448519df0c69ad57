// The engine shared by a device's thread, which renders it period by period and plays the
// device's MIDI notes, and the threads that play on it through the real recording rules (key
// handlers, MIDI notes), with the lamps and the pads read by the GUI thread.
// Built also under ThreadSanitizer (make tsan), where any unsynchronised access is a report.

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <chrono>
#include <ctime>
#include <mutex>
#include <thread>
#include <vector>

#include "commands/AudioEngine.h"
#include "effects/Reverse.h"
#include "engine/EffectKeys.h"
#include "engine/EngineLock.h"
#include "engine/Grooves.h"
#include "engine/Mixer.h"
#include "engine/Recording.h"
#include "formats/PadNotes.h"
#include "render_fixture.h"

namespace tamboro {
namespace {

using testing::MakeEngine;
using testing::SetSample;

// What a key handler does to the state under the lock, a different change each time; the
// reverse's buffers are made before, as the window makes them.
void PlayLikeAKey(EngineState& s, EngineHost& host, int i, ReverseBuffers& buffers) {
  const int pad = 1 + i % kPadCount;
  const Hit hit = HitPad(s, pad, 0.5);
  switch (i % 8) {
    case 0:
      StepTempo(s, host, i % 16 < 8 ? 1 : -1);
      CycleTempo(s, host);
      break;
    case 1:
      SelectGroove(s, host, i % kGrooveCount);
      Flam(s, pad, hit.column);
      break;
    case 2:
      if (!s.stutterOn)
        EffectDown(s, HeldEffect::kStutter);
      else
        EffectUp(s, HeldEffect::kStutter);
      break;
    case 3:
      SwapReverseBuffers(s, buffers);
      EffectDown(s, HeldEffect::kReverse);
      if (i % 3 == 0) EffectUp(s, HeldEffect::kReverse);
      break;
    case 4:
      if (!s.flangerOn)
        EffectDown(s, HeldEffect::kFlanger);
      else
        EffectUp(s, HeldEffect::kFlanger);
      s.quantize = NextQuantize(s.quantize);
      break;
    case 5:
      if (i % 3 == 0) RemoveBar(s);
      if (i % 3 == 1) AddBar(s);
      if (i % 3 == 2) CycleBars(s);
      s.delayOn = !s.delayOn;
      s.overdriveOn = !s.overdriveOn;
      break;
    case 6:
      s.metronomeOn = !s.metronomeOn;
      ClearGrid(s);
      SelectKitOfDigit(s, i % 10);
      TapTempo(s, host, 400 * i);
      break;
    default:
      ResetTransport(s, host);  // the sync button
      break;
  }
}

TEST(EngineThreads, KeysAndRenderingShareTheStateOnlyUnderTheLock) {
  SilentHost host;
  AudioEngine engine(host, testing::MakeEngine(host, 0));
  EngineState* s = &engine.state();
  for (int pad = 0; pad <= kPadCount; ++pad) SetSample(*s, pad, testing::Ramp(3000, 100 * pad));
  ResetTransport(*s, host);

  constexpr int kPeriods = 3000;
  constexpr int kKeys = 1500;
  constexpr uint32_t kPeriod = 128;
  std::vector<int16_t> played(2 * kPeriod);
  std::atomic<bool> rendering{true};
  int nonSilentPeriods = 0;
  // A loaded machine may run one thread's whole loop before the others start, so the device
  // goes on until the players are done and then long enough to meet every muted pad, and
  // until the GUI has taken a lamp while it renders (or a generous time has passed).
  std::atomic<int> playersDone{0};
  std::atomic<bool> lampSeen{false};
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  int periodsAfterPlayers = 0;
  const auto renderMore = [&](int period) {
    if (period < kPeriods || playersDone < 2 || periodsAfterPlayers++ < 7 * kPadCount) return true;
    return !lampSeen && std::chrono::steady_clock::now() < deadline;
  };

  std::thread device([&] {
    for (int period = 0; renderMore(period); ++period) {
      // The device's own MIDI notes come between two calls; one may switch a muted pad on.
      if (period % 7 == 0) engine.PlayNote(padNoteNumbers[period % kPadCount], 64);
      engine.Render(played.data(), kPeriod);
      bool sound = false;
      for (int16_t v : played) sound = sound || v != 0;
      nonSilentPeriods += sound;
      if (period % 16 == 0) std::this_thread::yield();
    }
    rendering = false;
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  // The GUI thread's key handlers take the lock around each change, and mute pads; code
  // beyond the handlers takes the mutex plainly.
  std::thread keys([&] {
    for (int i = 0; i < kKeys; ++i) {
      ReverseBuffers buffers = MakeReverseBuffers(i % 8 == 3 ? 2 * s->barLength : 0);
      LockedChange([&] {
        PlayLikeAKey(*s, host, i, buffers);
        TogglePad(*s, 1 + i % kPadCount);
        s->padEnabled[i % kPadCount] = false;
      });
    }
    ++playersDone;
  });
  std::thread midi([&] {
    for (int i = 0; i < kKeys; ++i) {
      std::unique_lock<std::mutex> lock(EngineMutex());
      TriggerVoice(*s, 1 + i % kPadCount, 0.8);
    }
    ++playersDone;
  });
  int lampsTaken = 0;
  int padsShown = 0;
  std::array<bool, kPadCount> shown{};
  while (rendering) {
    if (engine.TakeLamps().has_value()) {
      ++lampsTaken;
      lampSeen = true;
    }
    if (engine.TakePadsChanged()) {
      shown = LockedChange([&] { return s->padEnabled; });  // what the pictures would show
      ++padsShown;
    }
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
  device.join();
  keys.join();
  midi.join();

  EXPECT_GT(nonSilentPeriods, kPeriods / 4);
  EXPECT_GT(lampsTaken, 0);
  EXPECT_GT(padsShown + engine.TakePadsChanged(), 0);
}

// The lock is not re-entrant, and a change that waits or works long is caught where the check
// is built in (the debug builds): the rule fails loudly instead of starving the sound.
TEST(EngineLockDeathTest, ALockTakenTwiceOrHeldAcrossAWaitEndsTheProgram) {
  EXPECT_DEATH(
      {
        EngineLock lock;
        EngineLock again;
      },
      "taken twice");
#ifdef TAMBORO_LOCK_CHECK
  // A busy machine may keep the thread waiting for a core between the check's readings, which
  // hides that much of a sleep: the sleep is long enough that no such wait hides all of it.
  EXPECT_DEATH(LockedChange([] { std::this_thread::sleep_for(50 * EngineLock::kLongestHold); }),
               "waited");
  // Twice the longest hold of the thread's own work, however busy the machine is.
  EXPECT_DEATH(LockedChange([] {
                 const auto cpu = [] {
                   timespec t{};
                   clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
                   return t.tv_sec * 1000000000L + t.tv_nsec;
                 };
                 const long end = cpu() + 2000L * EngineLock::kLongestHold.count();
                 while (cpu() < end) {
                 }
               }),
               "longer than a change may take");
#endif
  // A short change passes, and the rendering's own holds are not a change's.
  EXPECT_EQ(LockedChange([] { return 7; }), 7);
  EngineLock renderer(EngineLock::Holder::renderer);
  EXPECT_TRUE(EngineLockHeld());
}

}  // namespace
}  // namespace tamboro
