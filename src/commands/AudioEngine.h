#pragma once
// The engine a device renders from: the state of the song and of its sound, played from the
// device's own callback (RenderSource) for exactly the frames the device asks for. The notes
// of the MIDI input are taken at the start of each call, a device's own MIDI notes at their
// frame. Nothing on that path waits for another thread: while a device renders on a thread of
// its own, every change of the state is handed over to that thread and run there at the start
// of a period (ChangeHandoff) or, when the changer needs nothing back, posted to it without a
// wait, and what the window shows of the rendering (the lamps, the pads
// switched on by a note) is published for it without a lock. The window, the tests and the
// benchmarks drive this one object; the command-line tool renders files from the state alone.

#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <new>
#include <optional>
#include <type_traits>

#include "engine/ChangeHandoff.h"
#include "engine/EngineHost.h"
#include "engine/EngineState.h"
#include "platform/MidiInput.h"
#include "platform/RenderSource.h"
#include "platform/SnapshotCell.h"
#include "platform/SpscRing.h"

namespace tamboro {

// What a window shows of the state: published by whichever thread ran the changes that
// asked for it, and read without a lock.
struct EngineSnapshot {
  int32_t tempo = 0;
  int32_t quantize = 0;
  int32_t kitIndex = 0;
  int32_t grooveIndex = 0;
  int32_t barCount = 0;
  bool metronomeOn = false;
  bool delayOn = false;
  bool overdriveOn = false;
  std::array<bool, kPadCount> padEnabled{};
};
class AudioEngine final : public RenderSource {
 public:
  // `lamps` keeps the beat lamps as the rendering sets them (the window, or a test's host).
  // The state starts as a fresh one, or as `state` (a test's, a benchmark's).
  explicit AudioEngine(EngineHost& lamps,
                       std::unique_ptr<EngineState> state = std::make_unique<EngineState>());
  AudioEngine(const AudioEngine&) = delete;
  AudioEngine& operator=(const AudioEngine&) = delete;

  // Touched inside Change, or freely while nothing renders. What only the code of changes and
  // the GUI thread write (the kits' names, the key map, the beat's file name, the folders) the
  // GUI thread may also read outside Change: the sound's path reads them only inside one, while
  // the GUI thread waits for it.
  EngineState& state() noexcept { return *state_; }
  const EngineState& state() const noexcept { return *state_; }

  // Who renders the state, which tells where a change runs: nothing renders (the change runs
  // at once); the changing thread itself renders, between its changes (a manual device, a
  // test: at once, held to the rules of the sound's path); or a device's thread of its own
  // (handed over). Set while no device renders.
  // Changes posted for a device that stopped run here, when the rendering is set to another.
  enum class Rendering { none, onChangingThread, onDeviceThread };
  void SetRendering(Rendering rendering) noexcept;

  // Called on the changing thread when the device's thread has not taken a change for
  // kPatience (its server is gone, or it stopped asking): it must stop the rendering, after
  // which the change runs at once. Without one, the change waits on.
  static constexpr std::chrono::milliseconds kPatience{500};
  void SetStallHandler(std::function<void()> handler) { stallHandler_ = std::move(handler); }

  // Runs `change` (no arguments) where the state may be changed and returns its result, once
  // the change has run. On the sound's path, `change` may neither wait nor allocate, nor touch
  // the window: what it shows is taken inside and shown after it. The sound's path's own
  // changes (a change inside a change) run at once.
  template <typename ChangeOfState>
  decltype(auto) Change(ChangeOfState&& change) {
    using Result = std::invoke_result_t<ChangeOfState&>;
    if constexpr (std::is_void_v<Result>) {
      RunChange(change);
    } else {
      std::optional<std::remove_cvref_t<Result>> result;
      auto keepResult = [&]() { result.emplace(change()); };
      RunChange(keepResult);
      std::remove_cvref_t<Result> value = std::move(*result);
      return value;
    }
  }

  // The input whose notes the rendering plays; set while no device renders. Not owned.
  void AttachMidiInput(MidiInput& input) noexcept { midiInput_ = &input; }

  // Posts `change` (a small lambda of copied values, no references to the poster's stack):
  // it runs in order with the other changes, at the start of the next period while a device
  // renders on a thread of its own, and at once otherwise; the poster does not wait for it.
  // One posting thread, the one that also hands changes over.
  template <typename ChangeOfState>
  void Post(const ChangeOfState& change) {
    static_assert(std::is_trivially_copyable_v<ChangeOfState> &&
                      sizeof(ChangeOfState) <= sizeof(PostedChange::payload) &&
                      alignof(ChangeOfState) <= alignof(PostedChange),
                  "a posted change holds a few copied values");
    PostedChange posted;
    posted.run = [](const PostedChange& self) noexcept {
      (*std::launder(reinterpret_cast<const ChangeOfState*>(self.payload)))();
    };
    new (posted.payload) ChangeOfState(change);
    if (rendering_.load() == Rendering::onDeviceThread && posted_.Push(posted)) return;
    Change([&] { posted.run(posted); });
  }

  static EngineSnapshot SnapshotOf(const EngineState& state) noexcept;

  // Inside a change: the window should show its labels, or its pads, anew. The snapshot is
  // published when the changes of the moment are done, before a waiting changer goes on.
  void WantDisplay(bool labels, bool pads) noexcept;
  // What the changes published since the last call asked to show, with the last snapshot;
  // nothing when they asked for nothing. One taker (the window's thread).
  struct DisplayWanted {
    bool labels = false;
    bool pads = false;
    EngineSnapshot shown;
  };
  std::optional<DisplayWanted> TakeDisplayWanted() noexcept;

  // Device's thread; the changes posted and handed over run first.
  void Render(int16_t* out, uint32_t frames) noexcept override;
  void PlayNote(uint8_t note, uint8_t velocity) noexcept override;

  // While no device renders: the notes that came while the sound was off are dropped, and
  // the loop starts again from its first tick when `rewind` says so.
  void PrepareStart(bool rewind) noexcept;
  // Inside a change: the loop from its first tick, the delay's echoes cleared.
  void Rewind() noexcept;

  // Frames rendered since construction. Any thread.
  uint64_t FramesRendered() const noexcept { return frames_.load(std::memory_order_relaxed); }
  // The lamps that the last rendering ended with, when they were published since the last
  // call (bit n = BeatLamp n). One taker (the window's thread).
  std::optional<uint8_t> TakeLamps() noexcept;
  // The pads that started a voice in the periods rendered since the last call (bit p - 1 for
  // pad p), published with each period as the lamps are. One taker.
  uint16_t TakePadsSounded() noexcept {
    return padsSounded_.exchange(0, std::memory_order_acquire);
  }

 private:
  struct alignas(16) PostedChange {
    void (*run)(const PostedChange& self) noexcept = nullptr;
    unsigned char payload[48];
  };
  static constexpr size_t kPostedChanges = 256;

  template <typename Callable>
  void RunChange(Callable& change) {
    ChangeHandoff::Job job;
    job.run = [](void* context) noexcept { (*static_cast<Callable*>(context))(); };
    job.context = &change;
    RunJob(job);
  }
  void RunJob(ChangeHandoff::Job& job);
  void RunPostedChanges() noexcept;
  void PlayInputNotes() noexcept;
  // Publishes the snapshot when a change asked for it.
  void PublishDisplay() noexcept;
  void PublishPeriod() noexcept;

  std::unique_ptr<EngineState> state_;
  EngineHost& lamps_;
  MidiInput* midiInput_ = nullptr;
  ChangeHandoff handoff_;
  SpscRing<PostedChange, kPostedChanges> posted_;
  std::atomic<Rendering> rendering_{Rendering::none};
  std::function<void()> stallHandler_;
  std::atomic<uint64_t> frames_{0};
  std::atomic<uint8_t> publishedLamps_{0};
  std::atomic<uint16_t> padsSounded_{0};
  std::atomic<uint8_t> displayAsked_{0};      // by the changes not yet published
  std::atomic<uint8_t> displayPublished_{0};  // published, not yet taken
  SnapshotCell<EngineSnapshot> snapshot_;
};

}  // namespace tamboro
