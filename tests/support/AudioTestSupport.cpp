/*
 * Numbers the frames a device asks for and polls for what its thread does; rendering publishes its
 * counts through atomics that the test's thread reads.
 */
#include "support/AudioTestSupport.h"

#include <thread>

namespace tamboro::test {

void RampSource::Render(int16_t* out, uint32_t frames) noexcept {
  uint64_t n = frames_.load(std::memory_order_relaxed);
  for (uint32_t i = 0; i < frames; ++i) {
    ++n;
    out[2 * i] = static_cast<int16_t>(n);
    // Frame 32768 gives -32768 on both sides, since its negation wraps at 16 bits.
    out[2 * i + 1] = static_cast<int16_t>(-static_cast<int16_t>(n));
  }
  if (frames < smallest_.load(std::memory_order_relaxed))
    smallest_.store(frames, std::memory_order_relaxed);
  if (frames > largest_.load(std::memory_order_relaxed))
    largest_.store(frames, std::memory_order_relaxed);
  calls_.fetch_add(1, std::memory_order_release);
  // Stored last, so a reader that sees the new frame count also sees this call's count and sizes.
  frames_.store(n, std::memory_order_release);
}

void RampSource::PlayNote(uint8_t note, uint8_t velocity) noexcept {
  const size_t i = notes_.load(std::memory_order_relaxed);
  if (i >= kNotesKept) return;
  kept_[i] = Note{frames_.load(std::memory_order_relaxed), note, velocity};
  // Published after the entry is written, so NoteAt below NoteCount reads a whole note.
  notes_.store(i + 1, std::memory_order_release);
}

bool WaitUntil(const std::function<bool()>& done, std::chrono::milliseconds guard) {
  const auto deadline = std::chrono::steady_clock::now() + guard;
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return true;
}

}  // namespace tamboro::test
