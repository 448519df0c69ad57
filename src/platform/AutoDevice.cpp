/*
 * Passes playback calls to the device at open_, which Open sets to the first choice that opens and
 * Close clears. That pointer only borrows: choices_ owns the devices, opened or not.
 */
#include "platform/AutoDevice.h"

namespace tamboro {

AutoDevice::AutoDevice(std::vector<std::unique_ptr<AudioDevice>> choices)
    : choices_(std::move(choices)) {}

bool AutoDevice::Open(uint32_t rate, uint32_t blockFrames, std::string& reason) {
  // Trying again now could overwrite open_, and Close would then no longer reach the device
  // already playing.
  if (open_ != nullptr) {
    reason = "it is already open";
    return false;
  }
  std::string reasons;
  for (const std::unique_ptr<AudioDevice>& device : choices_) {
    std::string why;
    if (device->Open(rate, blockFrames, why)) {
      open_ = device.get();
      return true;
    }
    reasons += (reasons.empty() ? "" : "; ") + device->Name() + ": " + why;
  }
  reason = reasons;
  return false;
}

uint32_t AutoDevice::Rate() const { return open_ != nullptr ? open_->Rate() : 44100; }

void AutoDevice::Start(RenderSource& source) {
  if (open_ != nullptr) open_->Start(source);
}

void AutoDevice::Close() {
  if (open_ != nullptr) open_->Close();
  // Cleared so that the next Open starts again from the first choice.
  open_ = nullptr;
}

uint64_t AutoDevice::Gaps() const {
  uint64_t gaps = 0;
  for (const std::unique_ptr<AudioDevice>& device : choices_) gaps += device->Gaps();
  return gaps;
}

bool AutoDevice::ServerLost() const { return open_ != nullptr && open_->ServerLost(); }

}  // namespace tamboro
