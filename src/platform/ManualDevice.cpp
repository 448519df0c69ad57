#include "platform/ManualDevice.h"

namespace tamboro {

std::string ManualDevice::Name() const { return "manual"; }

bool ManualDevice::Open(uint32_t rate, uint32_t blockFrames, std::string& reason) {
  ++openCalls_;
  blockFrames_ = blockFrames;
  if (openFails_) {
    reason = "the test refuses to open it";
    return false;
  }
  rate_ = serverRate_ != 0 ? serverRate_ : rate;
  open_ = true;
  return true;
}

void ManualDevice::Start(RenderSource& source) {
  if (open_) source_ = &source;
}

void ManualDevice::Close() {
  ++closeCalls_;
  open_ = false;
  source_ = nullptr;
}

std::vector<int16_t> ManualDevice::Pull(uint32_t frames) {
  if (source_ == nullptr) return {};
  std::vector<int16_t> out(size_t{frames} * kStreamChannels);
  source_->Render(out.data(), frames);
  return out;
}

void ManualDevice::PlayNote(uint8_t note, uint8_t velocity) {
  if (source_ != nullptr) source_->PlayNote(note, velocity);
}

}  // namespace tamboro
