#pragma once
// The engine a device renders from: the state of the song and of its sound, played from the
// device's own callback (RenderSource) for exactly the frames the device asks for. The notes
// of the MIDI input are taken at the start of each call, a device's own MIDI notes at their
// frame. What the window shows of the rendering (the lamps, the pads switched on by a note) is
// published for it without a lock. The window, the tests and the benchmarks drive this one
// object; the command-line tool renders files from the state alone.

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>

#include "engine/EngineHost.h"
#include "engine/EngineState.h"
#include "platform/MidiInput.h"
#include "platform/RenderSource.h"

namespace tamboro {

class AudioEngine final : public RenderSource {
 public:
  // `lamps` keeps the beat lamps as the rendering sets them (the window, or a test's host).
  // The state starts as a fresh one, or as `state` (a test's, a benchmark's).
  explicit AudioEngine(EngineHost& lamps,
                       std::unique_ptr<EngineState> state = std::make_unique<EngineState>());
  AudioEngine(const AudioEngine&) = delete;
  AudioEngine& operator=(const AudioEngine&) = delete;

  // Touched under the engine lock, or freely while no device renders.
  EngineState& state() noexcept { return *state_; }
  const EngineState& state() const noexcept { return *state_; }

  // The input whose notes the rendering plays; set while no device renders. Not owned.
  void AttachMidiInput(MidiInput& input) noexcept { midiInput_ = &input; }

  // Device's thread: the engine lock is held for the call.
  void Render(int16_t* out, uint32_t frames) noexcept override;
  void PlayNote(uint8_t note, uint8_t velocity) noexcept override;

  // While no device renders: the notes that came while the sound was off are dropped, and
  // the loop starts again from its first tick when `rewind` says so.
  void PrepareStart(bool rewind) noexcept;
  // Under the engine lock: the loop from its first tick, the delay's echoes cleared.
  void Rewind() noexcept;

  // Frames rendered since construction. Any thread.
  uint64_t FramesRendered() const noexcept { return frames_.load(std::memory_order_relaxed); }
  // The lamps that the last rendering ended with, when they were published since the last
  // call (bit n = BeatLamp n). One taker (the window's thread).
  std::optional<uint8_t> TakeLamps() noexcept;
  // Whether a note switched a pad on since the last call. One taker.
  bool TakePadsChanged() noexcept { return padsChanged_.exchange(false, std::memory_order_acquire); }

 private:
  void PlayInputNotes() noexcept;
  void PublishLamps() noexcept;

  std::unique_ptr<EngineState> state_;
  EngineHost& lamps_;
  MidiInput* midiInput_ = nullptr;
  std::atomic<uint64_t> frames_{0};
  std::atomic<uint8_t> publishedLamps_{0};
  std::atomic<bool> padsChanged_{false};
};

}  // namespace tamboro
