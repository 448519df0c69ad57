#include "platform/EnhWaveOut.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/AudioDeviceEvent.h"

namespace tamboro {

// The hidden receiver of the device's notifications; hands them to the component.
class TEnhWaveOut::Notifier : public QObject {
 public:
  explicit Notifier(TEnhWaveOut& owner) : owner_(owner) {}

  bool event(QEvent* e) override {
    if (e->type() != AudioDeviceEvent::EventType()) return QObject::event(e);
    owner_.HandleMessage(static_cast<const AudioDeviceEvent&>(*e));
    return true;
  }

 private:
  TEnhWaveOut& owner_;
};

TEnhWaveOut::TEnhWaveOut(std::unique_ptr<AudioDevice> device, QObject* parent)
    : QObject(parent), audio_(std::move(device)), notifier_(std::make_unique<Notifier>(*this)) {
  queue_.reserve(kReservedBlocks);
  free_.reserve(kReservedBlocks);
}

TEnhWaveOut::~TEnhWaveOut() {
  Close();
  // Deleting the receiver drops the notifications still on their way.
  notifier_.reset();
}

TEWOutCaps TEnhWaveOut::capabilities() const {
  const std::optional<AudioDeviceCaps> caps = audio_->Capabilities(DeviceToId(device_));
  if (!caps) return 0;
  static constexpr struct {
    uint32_t flag;
    TEWOutCap cap;
  } kFlags[] = {{kCapsLRVolume, TEWOutCap::ocLRVolume},
                {kCapsPitch, TEWOutCap::ocPitch},
                {kCapsPlaybackRate, TEWOutCap::ocPlaybackRate},
                {kCapsSync, TEWOutCap::ocSync},
                {kCapsVolume, TEWOutCap::ocVolume},
                {kCapsSampleAccurate, TEWOutCap::ocSampleAccurate}};
  TEWOutCaps result = caps->channels == 2 ? CapsOf(TEWOutCap::ocStereo) : 0;
  for (const auto& [flag, cap] : kFlags) {
    if ((caps->support & flag) != 0) result |= CapsOf(cap);
  }
  return result;
}

uint16_t TEnhWaveOut::volume() const { return static_cast<uint16_t>(audio_->Volume() & 0xFFFF); }

void TEnhWaveOut::setVolume(uint16_t value) {
  audio_->SetVolume(uint32_t{value} | uint32_t{value} << 16);
}

int TEnhWaveOut::DeviceToId(TEWDev device) {
  const int value = static_cast<int>(device);
  const int first = static_cast<int>(TEWDev::wvDevice0);
  const int last = static_cast<int>(TEWDev::wvDevice9);
  return value >= first && value <= last ? value - first : kPreferredDevice;
}

bool TEnhWaveOut::Open() {
  // A device holds one stream; opening over an open one would strand its blocks.
  if (opened_) Close();
  AudioFormat format;
  format.formatTag = 1;
  format.channels = static_cast<uint16_t>(channels_);
  format.samplesPerSec = static_cast<uint32_t>(samples_);
  format.bitsPerSample = static_cast<uint16_t>(sampleBits_);
  format.blockAlign = static_cast<uint16_t>(format.channels * format.bitsPerSample / 8);
  format.avgBytesPerSec = uint32_t{format.blockAlign} * format.samplesPerSec;

  ++generation_;
  std::string reason;
  opened_ = audio_->Open(DeviceToId(device_), format, notifier_.get(), generation_, reason);
  if (!opened_) {
    std::fprintf(stderr, "tamboro: cannot open the audio device %s: %s\n", audio_->Name().c_str(),
                 reason.c_str());
  }
  return opened_;
}

// The smallest released copy that holds `length` bytes, else a released one grown to it, else a
// new one. The engine writes blocks of one size, so after the first cycle the first case holds.
TEnhWaveOut::Entry TEnhWaveOut::TakeFreeBlock(uint32_t length) {
  auto best = free_.end();
  for (auto it = free_.begin(); it != free_.end(); ++it) {
    if (it->capacity >= length && (best == free_.end() || it->capacity < best->capacity)) best = it;
  }
  if (best == free_.end() && !free_.empty()) best = free_.end() - 1;
  Entry entry;
  if (best != free_.end()) {
    entry = std::move(*best);
    free_.erase(best);
  } else {
    entry.block = std::make_unique<AudioBlock>();
  }
  if (entry.capacity < length) {
    entry.block->data = std::make_unique_for_overwrite<uint8_t[]>(length);
    entry.capacity = length;
  }
  entry.block->length = length;
  entry.block->resetEpoch = 0;
  return entry;
}

size_t TEnhWaveOut::BlocksPlaying() const {
  if (!opened_) return 0;
  return static_cast<size_t>(std::count_if(queue_.begin(), queue_.end(),
                                           [this](const Entry& e) { return e.generation == generation_; }));
}

void TEnhWaveOut::Reserve(size_t count, uint32_t bytes) {
  size_t ready = 0;
  for (const Entry& entry : queue_) ready += entry.capacity >= bytes;
  for (Entry& entry : free_) {
    if (ready >= count) return;
    if (entry.capacity < bytes) {
      entry.block->data = std::make_unique_for_overwrite<uint8_t[]>(bytes);
      entry.capacity = bytes;
    }
    ++ready;
  }
  for (; ready < count; ++ready) {
    Entry entry;
    entry.block = std::make_unique<AudioBlock>();
    entry.block->data = std::make_unique_for_overwrite<uint8_t[]>(bytes);
    entry.capacity = bytes;
    free_.push_back(std::move(entry));
  }
}

void TEnhWaveOut::Write(const void* data, int32_t length) {
  Entry entry = TakeFreeBlock(static_cast<uint32_t>(std::max(length, 0)));
  if (entry.block->length > 0) std::memcpy(entry.block->data.get(), data, entry.block->length);
  // A block written while closed is never played; it waits for the next Close of an opening.
  entry.generation = opened_ ? generation_ : 0;
  queue_.push_back(std::move(entry));
  if (opened_) audio_->Write(*queue_.back().block);
  busy_ = true;
}

void TEnhWaveOut::ReleaseAll() {
  for (Entry& entry : queue_) free_.push_back(std::move(entry));
  queue_.clear();
}

void TEnhWaveOut::Reset() {
  if (!busy_) return;
  audio_->Reset();
  busy_ = false;
}

void TEnhWaveOut::Close() {
  if (busy_) {
    audio_->Reset();
    busy_ = false;
  }
  if (!opened_) return;
  // The device is stopped first, so no block is freed while it might still be read; the
  // notifications it posts for the handed-back blocks find nothing left to release.
  audio_->Close();
  ReleaseAll();
  opened_ = false;
}

void TEnhWaveOut::HandleMessage(const AudioDeviceEvent& message) {
  switch (message.kind()) {
    case AudioDeviceEvent::Kind::opened:
      if (OnOpen) OnOpen(*this);
      break;
    case AudioDeviceEvent::Kind::done:
      ReleaseHeader(message.block(), message.generation());
      if (OnDone) OnDone(*this);
      break;
    case AudioDeviceEvent::Kind::closed:
      if (OnClose) OnClose(*this);
      break;
  }
}

// Matching the opening as well as the address keeps a late notification of an earlier
// opening from releasing a new block that happens to reuse the freed one's address.
void TEnhWaveOut::ReleaseHeader(const AudioBlock* header, uint32_t generation) {
  const auto entry = std::find_if(queue_.begin(), queue_.end(), [&](const Entry& e) {
    return e.block.get() == header && e.generation == generation && generation != 0;
  });
  if (header != nullptr && entry != queue_.end()) {
    free_.push_back(std::move(*entry));
    queue_.erase(entry);
  }
  busy_ = !queue_.empty();
}

}  // namespace tamboro
