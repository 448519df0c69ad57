#pragma once
// Helpers for tests of the audio devices: a source that numbers every frame it renders, and a
// wait for a condition that a device's own thread makes true.

#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>

#include "platform/RenderSource.h"

namespace tamboro::test {

// Renders frame n (counted from 1 over every call) as left = n, right = -n (both wrapping at
// 16 bits), and keeps what it was asked: the calls, their sizes, and at which frame each note
// of the device's own MIDI came.
class RampSource : public RenderSource {
 public:
  struct Note {
    uint64_t frame = 0;  // frames rendered before it
    uint8_t note = 0;
    uint8_t velocity = 0;
  };
  static constexpr size_t kNotesKept = 64;

  void Render(int16_t* out, uint32_t frames) noexcept override;
  void PlayNote(uint8_t note, uint8_t velocity) noexcept override;

  uint64_t Frames() const { return frames_.load(std::memory_order_acquire); }
  uint64_t Calls() const { return calls_.load(std::memory_order_acquire); }
  uint32_t SmallestCall() const { return smallest_.load(std::memory_order_acquire); }
  uint32_t LargestCall() const { return largest_.load(std::memory_order_acquire); }
  size_t NoteCount() const { return notes_.load(std::memory_order_acquire); }
  // Note `i` < NoteCount().
  const Note& NoteAt(size_t i) const { return kept_[i]; }

 private:
  std::atomic<uint64_t> frames_{0};
  std::atomic<uint64_t> calls_{0};
  std::atomic<uint32_t> smallest_{UINT32_MAX};
  std::atomic<uint32_t> largest_{0};
  std::array<Note, kNotesKept> kept_{};
  std::atomic<size_t> notes_{0};
};

// Polls `done` until it holds. The guard only keeps a broken device from hanging the test; the
// result says whether `done` was reached.
bool WaitUntil(const std::function<bool()>& done,
               std::chrono::milliseconds guard = std::chrono::seconds(20));

}  // namespace tamboro::test
