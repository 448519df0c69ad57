#include "platform/NullDevice.h"

#include <chrono>

#include "platform/RealtimePriority.h"

namespace tamboro {

NullDevice::~NullDevice() {
  // A subclass has already closed in its own destructor; this catches the plain device.
  if (open_) Close();
}

std::string NullDevice::Name() const { return "null"; }

bool NullDevice::Open(uint32_t rate, uint32_t blockFrames, std::string& reason) {
  if (open_) {
    reason = "it is already open";
    return false;
  }
  if (rate < 1000 || rate > 384000) {
    reason = "a rate of " + std::to_string(rate) + " Hz cannot be played";
    return false;
  }
  if (blockFrames == 0) {
    reason = "a block of 0 frames cannot be played";
    return false;
  }
  if (!Prepare(rate, reason)) return false;
  rate_ = rate;
  periodFrames_ = blockFrames;
  period_.assign(size_t{blockFrames} * kStreamChannels, 0);
  open_ = true;
  return true;
}

void NullDevice::Start(RenderSource& source) {
  if (!open_ || thread_.joinable()) return;
  stop_.store(false, std::memory_order_relaxed);
  thread_ = std::thread([this, &source] { Run(source); });
}

void NullDevice::Run(RenderSource& source) noexcept {
  // As a sound card's callback thread does, where the system allows it.
  RequestRealtimePriority(nullptr, kPlayingThreadPriority);
  using Clock = std::chrono::steady_clock;
  const Clock::time_point start = Clock::now();
  const uint32_t rate = rate_;
  uint64_t frames = 0;
  while (!stop_.load(std::memory_order_acquire)) {
    // A period is asked for when its last frame would leave the card.
    frames += periodFrames_;
    std::this_thread::sleep_until(start + std::chrono::seconds(frames / rate) +
                                  std::chrono::nanoseconds(frames % rate * 1'000'000'000 / rate));
    if (stop_.load(std::memory_order_acquire)) break;
    source.Render(period_.data(), periodFrames_);
    Played(period_.data(), periodFrames_);
    framesPlayed_.fetch_add(periodFrames_, std::memory_order_relaxed);
  }
}

void NullDevice::Close() {
  if (!open_) return;
  if (thread_.joinable()) {
    stop_.store(true, std::memory_order_release);
    thread_.join();
  }
  open_ = false;
  Stopped();
}

bool NullDevice::Prepare(uint32_t, std::string&) { return true; }

void NullDevice::Played(const int16_t*, uint32_t) noexcept {}

void NullDevice::Stopped() {}

}  // namespace tamboro
