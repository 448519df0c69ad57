#include "commands/AudioEngine.h"

#include <algorithm>
#include <cstring>

#include "commands/MidiPlaying.h"
#include "engine/Clock.h"
#include "engine/EngineLock.h"

namespace tamboro {
namespace {

constexpr uint8_t kLampsPublished = 0x80;

}  // namespace

AudioEngine::AudioEngine(EngineHost& lamps, std::unique_ptr<EngineState> state)
    : state_(std::move(state)), lamps_(lamps) {}

void AudioEngine::Render(int16_t* out, uint32_t frames) noexcept {
  EngineLock lock(EngineLock::Holder::renderer);
  PlayInputNotes();
  EngineState& s = *state_;
  for (uint32_t left = frames; left > 0;) {
    const int n = static_cast<int>(std::min<uint32_t>(left, kMaxBufferSize));
    RenderFrames(s, lamps_, n);
    std::memcpy(out, s.mixBuffer.data(), size_t{2} * n * sizeof(int16_t));
    out += 2 * n;
    left -= static_cast<uint32_t>(n);
  }
  frames_.fetch_add(frames, std::memory_order_relaxed);
  PublishLamps();
}

void AudioEngine::PlayNote(uint8_t note, uint8_t velocity) noexcept {
  EngineLock lock(EngineLock::Holder::renderer);
  bool padSwitchedOn = false;
  PlayMidiNote(*state_, MidiNote{note, velocity, 0}, padSwitchedOn);
  if (padSwitchedOn) padsChanged_.store(true, std::memory_order_release);
}

void AudioEngine::PlayInputNotes() noexcept {
  if (midiInput_ == nullptr) return;
  bool padSwitchedOn = false;
  PlayMidiNotes(*state_, *midiInput_, padSwitchedOn);
  if (padSwitchedOn) padsChanged_.store(true, std::memory_order_release);
}

void AudioEngine::PublishLamps() noexcept {
  publishedLamps_.store(lamps_.LampBits() | kLampsPublished, std::memory_order_release);
}

void AudioEngine::PrepareStart(bool rewind) noexcept {
  if (midiInput_ != nullptr) DropMidiNotes(*midiInput_);
  if (rewind) Rewind();
  PublishLamps();
}

void AudioEngine::Rewind() noexcept { ResetTransport(*state_, lamps_); }

std::optional<uint8_t> AudioEngine::TakeLamps() noexcept {
  const uint8_t value = publishedLamps_.exchange(0, std::memory_order_acquire);
  if ((value & kLampsPublished) == 0) return std::nullopt;
  return static_cast<uint8_t>(value & ~kLampsPublished);
}

}  // namespace tamboro
