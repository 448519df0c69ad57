#include "platform/NullDevice.h"

#include <chrono>

#include "platform/AudioDeviceEvent.h"
#include "platform/RealtimePriority.h"

namespace tamboro {

NullDevice::~NullDevice() {
  // A subclass has already closed in its own destructor; this catches the plain device.
  if (thread_.joinable()) Close();
}

std::string NullDevice::Name() const { return "null"; }

bool NullDevice::Open(int deviceId, const AudioFormat& format, QObject* target, uint32_t generation,
                      std::string& reason) {
  if (thread_.joinable()) {
    reason = "it is already open";
    return false;
  }
  if (deviceId != kPreferredDevice && deviceId != 0) {
    reason = "there is no output device " + std::to_string(deviceId);
    return false;
  }
  if (!IsPlayablePcm(format, reason) || !Prepare(format, reason)) return false;
  target_ = target;
  generation_ = generation;
  const uint32_t periodFrames = PeriodFrames();
  period_.assign(size_t{periodFrames} * format.blockAlign, 0);
  stream_.Open(target, generation, format.channels, StartFrames() * format.blockAlign);
  stop_.store(false, std::memory_order_relaxed);
  thread_ =
      std::thread([this, rate = format.samplesPerSec, periodFrames] { Run(rate, periodFrames); });
  PostAudioDeviceEvent(target, AudioDeviceEvent::Kind::opened, generation);
  return true;
}

void NullDevice::Run(uint32_t rate, uint32_t periodFrames) noexcept {
  // As a sound card's callback thread does, where the system allows it.
  RequestRealtimePriority(nullptr, kPlayingThreadPriority);
  using Clock = std::chrono::steady_clock;
  const Clock::time_point start = Clock::now();
  uint64_t frames = 0;
  while (!stop_.load(std::memory_order_acquire)) {
    // A period is done when its last frame would have left the card.
    frames += periodFrames;
    std::this_thread::sleep_until(start + std::chrono::seconds(frames / rate) +
                                  std::chrono::nanoseconds(frames % rate * 1'000'000'000 / rate));
    stream_.Render(period_.data(), period_.size(), Volume());
    Played(period_.data(), period_.size());
  }
}

void NullDevice::Write(AudioBlock& block) { stream_.Submit(block); }

void NullDevice::Reset() { stream_.Reset(); }

void NullDevice::Close() {
  if (!thread_.joinable()) return;
  stop_.store(true, std::memory_order_release);
  thread_.join();
  Stopped();
  stream_.Close();
  PostAudioDeviceEvent(target_, AudioDeviceEvent::Kind::closed, generation_);
}

std::optional<AudioDeviceCaps> NullDevice::Capabilities(int deviceId) const {
  if (deviceId != kPreferredDevice && deviceId != 0) return std::nullopt;
  return AudioDeviceCaps{2, kCapsVolume | kCapsLRVolume};
}

bool NullDevice::Prepare(const AudioFormat&, std::string&) { return true; }

void NullDevice::Played(const uint8_t*, size_t) noexcept {}

void NullDevice::Stopped() {}

}  // namespace tamboro
