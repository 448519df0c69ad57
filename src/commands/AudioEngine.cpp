/*
 * Runs state changes and rendering in one fixed order, so the two never overlap on the engine
 * state. Changes reach the state through a single handed-over job or a ring of posted ones; Render
 * drains both, plays the input's notes, then mixes. Results travel back to the window through
 * atomics: changes mark what they want shown, PublishDisplay writes a snapshot and then the marks,
 * and PublishPeriod sends lamps and sounded pads.
 */
#include "commands/AudioEngine.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "commands/MidiPlaying.h"
#include "engine/Clock.h"
#include "engine/SoundPath.h"

namespace tamboro {
namespace {

// Marks a lamp value as new, so that all lamps off (0x80) differs from nothing published (0). Lamp
// bits 0x05 are stored as 0x85 and taken as 0x05.
constexpr uint8_t kLampsPublished = 0x80;
constexpr uint8_t kLabelsWanted = 1;
constexpr uint8_t kPadsWanted = 2;

}  // namespace

AudioEngine::AudioEngine(EngineHost& lamps, std::unique_ptr<EngineState> state)
    : state_(std::move(state)), lamps_(lamps) {}

void AudioEngine::Render(int16_t* out, uint32_t frames) noexcept {
  const SoundPathScope path;
  // The change handed over is taken first: what was posted before it is then in the ring.
  ChangeHandoff::Job* handed = handoff_.Take();
  // Posted changes run before the handed-over one. A Post that finds the ring full falls back to a
  // handover, so it still runs after those queued earlier.
  RunPostedChanges();
  if (handed != nullptr) handed->run(handed->context);
  PlayInputNotes();
  // The changer that waits for its change sees what it asked to show.
  PublishDisplay();
  // The job lives on the waiting changer's stack, so it must not be touched after this.
  if (handed != nullptr) ChangeHandoff::Release(*handed);
  EngineState& s = *state_;
  for (uint32_t left = frames; left > 0;) {
    // The mix buffer limits one pass: a request of two and a half times kMaxBufferSize takes
    // three.
    const int n = static_cast<int>(std::min<uint32_t>(left, kMaxBufferSize));
    RenderFrames(s, lamps_, n);
    std::memcpy(out, s.render.mixBuffer.data(), size_t{2} * n * sizeof(int16_t));
    out += 2 * n;
    left -= static_cast<uint32_t>(n);
  }
  frames_.fetch_add(frames, std::memory_order_relaxed);
  PublishPeriod();
}

void AudioEngine::PlayNote(uint8_t note, uint8_t velocity) noexcept {
  const SoundPathScope path;
  bool padSwitchedOn = false;
  PlayMidiNote(*state_, MidiNote{note, velocity, 0}, padSwitchedOn);
  if (padSwitchedOn) WantDisplay(false, true);
  PublishDisplay();
}

void AudioEngine::RunJob(ChangeHandoff::Job& job) {
  // A change made inside another already runs where the state may be touched; handing it over
  // would make the thread wait for itself.
  if (!OnSoundPath()) {
    // Read again after each timeout, since the stall handler may have stopped the rendering; the
    // job then runs below on this thread.
    while (rendering_.load() == Rendering::onDeviceThread) {
      if (handoff_.HandOver(job, kPatience)) return;
      if (stallHandler_) stallHandler_();
    }
  }
  const SoundPathScope path(rendering_.load() == Rendering::onChangingThread);
  job.run(job.context);
  PublishDisplay();
}

void AudioEngine::RunPostedChanges() noexcept {
  PostedChange posted;
  while (posted_.Pop(posted)) posted.run(posted);
}

void AudioEngine::SetRendering(Rendering rendering) noexcept {
  rendering_.store(rendering);
  // Changes still in the ring are left for the device's first Render.
  if (rendering == Rendering::onDeviceThread) return;
  const SoundPathScope path(rendering == Rendering::onChangingThread);
  RunPostedChanges();
  PublishDisplay();
}

EngineSnapshot AudioEngine::SnapshotOf(const EngineState& s) noexcept {
  EngineSnapshot shown;
  shown.tempo = s.song.tempo;
  shown.quantize = s.song.quantize;
  shown.kitIndex = s.song.kitIndex;
  shown.grooveIndex = s.song.grooveIndex;
  shown.barCount = s.song.barCount;
  shown.metronomeOn = s.song.metronomeOn;
  shown.delayOn = s.song.delayOn;
  shown.overdriveOn = s.song.overdriveOn;
  shown.padEnabled = s.song.padEnabled;
  return shown;
}

void AudioEngine::WantDisplay(bool labels, bool pads) noexcept {
  // Requests add up until published: one for labels and one for pads give 3.
  displayAsked_.fetch_or(
      static_cast<uint8_t>((labels ? kLabelsWanted : 0) | (pads ? kPadsWanted : 0)),
      std::memory_order_relaxed);
}

void AudioEngine::PublishDisplay() noexcept {
  const uint8_t asked = displayAsked_.exchange(0, std::memory_order_relaxed);
  if (asked == 0) return;
  snapshot_.Write(SnapshotOf(*state_));
  // Set after the snapshot is written, with release order, so a taker that sees the bits also
  // reads a snapshot at least that new.
  displayPublished_.fetch_or(asked, std::memory_order_release);
}

std::optional<AudioEngine::DisplayWanted> AudioEngine::TakeDisplayWanted() noexcept {
  const uint8_t wanted = displayPublished_.exchange(0, std::memory_order_acquire);
  if (wanted == 0) return std::nullopt;
  return DisplayWanted{(wanted & kLabelsWanted) != 0, (wanted & kPadsWanted) != 0,
                       snapshot_.Read()};
}

void AudioEngine::PlayInputNotes() noexcept {
  if (midiInput_ == nullptr) return;
  bool padSwitchedOn = false;
  PlayMidiNotes(*state_, *midiInput_, padSwitchedOn);
  if (padSwitchedOn) WantDisplay(false, true);
}

// The lamps the period ended with, and the pads it started.
void AudioEngine::PublishPeriod() noexcept {
  // Pads collect over periods until taken, so a short hit is not lost; the lamps below are
  // overwritten, as the latest state is enough.
  if (const uint16_t sounded = std::exchange(state_->render.padsSounded, uint16_t{0}))
    padsSounded_.fetch_or(sounded, std::memory_order_release);
  publishedLamps_.store(lamps_.LampBits() | kLampsPublished, std::memory_order_release);
}

void AudioEngine::PrepareStart(bool rewind) noexcept {
  if (midiInput_ != nullptr) DropMidiNotes(*midiInput_);
  state_->render.padsSounded = 0;  // what an export or the start-up played is not heard
  if (rewind) Rewind();
  PublishPeriod();
}

void AudioEngine::Rewind() noexcept { ResetTransport(*state_, lamps_); }

std::optional<uint8_t> AudioEngine::TakeLamps() noexcept {
  const uint8_t value = publishedLamps_.exchange(0, std::memory_order_acquire);
  if ((value & kLampsPublished) == 0) return std::nullopt;
  return static_cast<uint8_t>(value & ~kLampsPublished);
}

}  // namespace tamboro
