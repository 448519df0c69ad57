// The engine shared by a device's thread, which renders it period by period and plays the
// device's MIDI notes, and the threads that change it through the real recording rules (key
// handlers, MIDI notes), with the lamps and the pads read by the GUI thread. Every change is
// handed over to the device's thread; the device's thread waits for no one.
// Built also under ThreadSanitizer (make tsan), where any unsynchronised access is a report.

#include <gtest/gtest.h>
#include <pthread.h>
#include <sys/resource.h>

#include <array>
#include <atomic>
#include <chrono>
#include <csignal>
#include <ctime>
#include <thread>
#include <utility>
#include <vector>

#include "commands/AudioEngine.h"
#include "effects/Reverse.h"
#include "engine/EffectKeys.h"
#include "engine/Grooves.h"
#include "engine/Mixer.h"
#include "engine/Recording.h"
#include "engine/SoundPath.h"
#include "formats/PadNotes.h"
#include "render_fixture.h"

namespace tamboro {
namespace {

using testing::MakeEngine;
using testing::SetSample;

// What a key handler's change does to the state, a different one each time; the reverse's
// buffers are made before, as the window makes them.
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
      if (!s.render.stutterOn)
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
      if (!s.render.flangerOn)
        EffectDown(s, HeldEffect::kFlanger);
      else
        EffectUp(s, HeldEffect::kFlanger);
      s.song.quantize = NextQuantize(s.song.quantize);
      break;
    case 5:
      if (i % 3 == 0) RemoveBar(s);
      if (i % 3 == 1) AddBar(s);
      if (i % 3 == 2) CycleBars(s);
      s.song.delayOn = !s.song.delayOn;
      s.song.overdriveOn = !s.song.overdriveOn;
      break;
    case 6:
      s.song.metronomeOn = !s.song.metronomeOn;
      ClearGrid(s);
      SelectKitOfDigit(s, i % 10);
      TapTempo(s, host, 400 * i);
      break;
    default:
      ResetTransport(s, host);  // the sync button
      break;
  }
}

// The calling thread's count of the times it gave up its core to wait, and of its page faults.
std::pair<long, long> WaitsAndFaults() {
  rusage usage{};
  getrusage(RUSAGE_THREAD, &usage);
  return {usage.ru_nvcsw, usage.ru_minflt + usage.ru_majflt};
}

// A device's thread: renders `kPeriod` frames a call until `more(period)` says no, then says
// that nothing renders any more. Counts the periods with sound, and the calls in which it
// waited for something: a wait that came with a page fault is the kernel's paging, and the
// sanitizers' own runtimes may wait inside it, so only plain builds count.
struct DeviceThread {
  static constexpr uint32_t kPeriod = 128;
  AudioEngine& engine;
  std::atomic<bool> rendering{true};
  int nonSilentPeriods = 0;
  int waitingCalls = 0;

  template <typename More, typename BetweenCalls>
  void Run(More&& more, BetweenCalls&& betweenCalls) {
    std::vector<int16_t> played(2 * kPeriod);
    for (int period = 0; more(period); ++period) {
      betweenCalls(period);
      const auto [waits, faults] = WaitsAndFaults();
      engine.Render(played.data(), kPeriod);
      const auto [waitsAfter, faultsAfter] = WaitsAndFaults();
      waitingCalls += waitsAfter != waits && faultsAfter == faults;
      bool sound = false;
      for (int16_t v : played) sound = sound || v != 0;
      nonSilentPeriods += sound;
      if (period % 16 == 0) std::this_thread::yield();
    }
    engine.SetRendering(AudioEngine::Rendering::none);
    rendering = false;
  }
};

#if defined(__SANITIZE_THREAD__) || defined(__SANITIZE_ADDRESS__)
constexpr bool kCountsWaits = false;
#elif defined(__has_feature)
constexpr bool kCountsWaits = !__has_feature(thread_sanitizer) && !__has_feature(address_sanitizer);
#else
constexpr bool kCountsWaits = true;
#endif

TEST(EngineThreads, KeysAndRenderingShareTheStateOnlyThroughChanges) {
  SilentHost host;
  AudioEngine engine(host, testing::MakeEngine(host, 0));
  EngineState* s = &engine.state();
  for (int pad = 0; pad <= kPadCount; ++pad) SetSample(*s, pad, testing::Ramp(3000, 100 * pad));
  ResetTransport(*s, host);
  engine.SetRendering(AudioEngine::Rendering::onDeviceThread);

  constexpr int kPeriods = 3000;
  constexpr int kKeys = 1500;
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

  DeviceThread device{engine};
  std::thread deviceThread([&] {
    device.Run(renderMore, [&](int period) {
      // The device's own MIDI notes come between two calls; one may switch a muted pad on.
      if (period % 7 == 0) engine.PlayNote(padNoteNumbers[period % kPadCount], 64);
    });
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  // Two threads change the state at once: the GUI thread's key handlers, which mute pads,
  // and code beyond the handlers.
  std::thread keys([&] {
    for (int i = 0; i < kKeys; ++i) {
      ReverseBuffers buffers = MakeReverseBuffers(i % 8 == 3 ? 2 * s->render.barLength : 0);
      engine.Change([&] {
        PlayLikeAKey(*s, host, i, buffers);
        TogglePad(*s, 1 + i % kPadCount);
        s->song.padEnabled[i % kPadCount] = false;
      });
    }
    ++playersDone;
  });
  std::thread other([&] {
    for (int i = 0; i < kKeys; ++i)
      engine.Change([&] { TriggerVoice(*s, 1 + i % kPadCount, 0.8); });
    ++playersDone;
  });
  int lampsTaken = 0;
  int padsShown = 0;
  std::array<bool, kPadCount> shown{};
  while (device.rendering) {
    if (engine.TakeLamps().has_value()) {
      ++lampsTaken;
      lampSeen = true;
    }
    if (const auto wanted = engine.TakeDisplayWanted()) {
      shown = wanted->shown.padEnabled;  // what the pictures would show
      padsShown += wanted->pads;
    }
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
  deviceThread.join();
  keys.join();
  other.join();

  EXPECT_GT(device.nonSilentPeriods, kPeriods / 4);
  EXPECT_GT(lampsTaken, 0);
  EXPECT_GT(padsShown + engine.TakeDisplayWanted().has_value(), 0);
  if (kCountsWaits) {
    EXPECT_EQ(device.waitingCalls, 0) << "calls of Render that waited";
  }
}

// The changing thread stops dead for 200 ms, at any point of a change: with its change handed
// over, or between changes. The device's thread renders every period meanwhile, runs the
// change it was given, and never waits for the frozen thread. What happened during each
// freeze is counted by the frozen thread itself, from its first moment to its last.
std::atomic<int> freezes{0};
std::atomic<const AudioEngine*> frozenEngine{nullptr};
std::atomic<int>* frozenChanges = nullptr;
std::atomic<uint64_t> framesWhileFrozen{0};
std::atomic<int> changesWhileFrozen{0};
void FreezeFor200Ms(int) {
  const uint64_t frames = frozenEngine.load()->FramesRendered();
  const int changes = frozenChanges->load();
  timespec pause{0, 200'000'000};
  while (nanosleep(&pause, &pause) != 0) {
  }
  framesWhileFrozen += frozenEngine.load()->FramesRendered() - frames;
  changesWhileFrozen += frozenChanges->load() - changes;
  freezes.fetch_add(1);
}

TEST(EngineThreads, AChangingThreadFrozenInTheMiddleOfAChangeStopsNoPeriod) {
  SilentHost host;
  AudioEngine engine(host, testing::MakeEngine(host, 0));
  EngineState* s = &engine.state();
  SetSample(*s, 1, testing::Ramp(3000, 1000));
  ResetTransport(*s, host);
  engine.SetRendering(AudioEngine::Rendering::onDeviceThread);

  std::atomic<int> changesRun{0};
  frozenEngine = &engine;
  frozenChanges = &changesRun;
  struct sigaction freeze {};
  freeze.sa_handler = FreezeFor200Ms;
  ASSERT_EQ(sigaction(SIGUSR1, &freeze, nullptr), 0);
  std::atomic<bool> changing{true};
  std::thread changer([&] {
    while (changing) {
      engine.Change([&] {
        s->song.tempo = 60 + changesRun % 100;
        ++changesRun;
      });
    }
  });
  DeviceThread device{engine};
  // The device renders as fast as it can; the changer is frozen three times meanwhile, one
  // freeze after the other.
  int asked = 0;
  std::thread deviceThread([&] {
    device.Run([&](int period) { return period < 3000 || freezes < 3; },
               [&](int period) {
                 if (period >= 1000 && asked == freezes && asked < 3) {
                   ++asked;
                   pthread_kill(changer.native_handle(), SIGUSR1);
                 }
               });
  });
  deviceThread.join();
  changing = false;
  changer.join();
  signal(SIGUSR1, SIG_DFL);

  // While frozen the changer hands over at most the change it had handed over already.
  EXPECT_LE(changesWhileFrozen, 3);
  EXPECT_GT(framesWhileFrozen, 0u) << "the device's thread stopped while the changer was frozen";
  EXPECT_GT(changesRun, 3);
  if (kCountsWaits) {
    EXPECT_EQ(device.waitingCalls, 0) << "calls of Render that waited";
  }
}

// A change handed over to a device that renders no more is taken back after the engine's
// patience and run where it was asked, once the stall handler has stopped the rendering.
TEST(EngineThreads, AChangeForADeviceThatStoppedRunsOnceTheStallHandlerStopsTheRendering) {
  SilentHost host;
  AudioEngine engine(host, testing::MakeEngine(host, 0));
  engine.SetRendering(AudioEngine::Rendering::onDeviceThread);
  int stalls = 0;
  engine.SetStallHandler([&] {
    ++stalls;
    engine.SetRendering(AudioEngine::Rendering::none);
  });
  const std::thread::id asker = std::this_thread::get_id();
  EXPECT_EQ(engine.Change([&] { return std::this_thread::get_id(); }), asker);
  EXPECT_EQ(stalls, 1);
}

// Where the check is built in (the debug builds), the sound's path that waits or allocates
// ends the program: the rule fails loudly instead of starving the sound.
TEST(SoundPathDeathTest, WaitingOrAllocatingOnTheSoundsPathEndsTheProgram) {
#ifdef TAMBORO_SOUND_PATH_CHECK
  // The death test's child finds its memory copied on first write, and a wait that comes with
  // a page fault is let pass: the sleep is repeated until one comes without.
  EXPECT_DEATH(
      {
        for (int tries = 0; tries < 1000; ++tries) {
          const SoundPathScope path;
          std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
      },
      "waited on the sound's path");
#ifdef __SANITIZE_ADDRESS__
  EXPECT_DEATH(
      {
        const SoundPathScope path;
        int* volatile value = new int(7);
        delete value;
      },
      "allocated on the sound's path");
#endif
#endif
  // Outside a scope, and inside one that is off, the thread is not on the path.
  EXPECT_FALSE(OnSoundPath());
  {
    const SoundPathScope path(false);
    EXPECT_FALSE(OnSoundPath());
  }
  {
    const SoundPathScope path;
    EXPECT_TRUE(OnSoundPath());
    { const SoundPathScope inner; }
    EXPECT_TRUE(OnSoundPath()) << "an inner scope ended the outer one";
  }
  EXPECT_FALSE(OnSoundPath());
}

}  // namespace
}  // namespace tamboro
