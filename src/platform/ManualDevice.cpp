/*
 * Queues written blocks, oldest first, and turns each completion into a done event for the target
 * that Open stored. Reset and Close drain the queue through CompleteNext, so blocks still queued
 * are reported done in the order they were written.
 */
#include "platform/ManualDevice.h"

#include "platform/AudioDeviceEvent.h"

namespace tamboro {

std::string ManualDevice::Name() const { return "manual"; }

bool ManualDevice::Open(int deviceId, const AudioFormat& format, QObject* target,
                        uint32_t generation, std::string& reason) {
  ++openCalls_;
  format_ = format;
  deviceId_ = deviceId;
  // A refused Open is still counted and its format and device id recorded, but target, generation
  // and open flag keep their old values.
  if (openFails_) {
    reason = "the test refuses to open it";
    return false;
  }
  target_ = target;
  generation_ = generation;
  open_ = true;
  PostAudioDeviceEvent(target_, AudioDeviceEvent::Kind::opened, generation_);
  return true;
}

// Only the pointer is kept, so the block must live until it leaves the queue.
void ManualDevice::Write(AudioBlock& block) { queued_.push_back(&block); }

std::span<const uint8_t> ManualDevice::QueuedBytes(size_t index) const {
  const AudioBlock* block = queued_.at(index);
  return {block->data.get(), block->length};
}

bool ManualDevice::CompleteNext() {
  if (queued_.empty()) return false;
  PostDone(queued_.front(), generation_);
  queued_.pop_front();
  return true;
}

void ManualDevice::PostDone(const AudioBlock* block, uint32_t generation) {
  PostAudioDeviceEvent(target_, AudioDeviceEvent::Kind::done, generation, block);
}

void ManualDevice::HandBackAll() {
  while (CompleteNext()) {
  }
}

void ManualDevice::Reset() {
  ++resetCalls_;
  HandBackAll();
}

void ManualDevice::Close() {
  ++closeCalls_;
  // The done events are posted ahead of the closed event.
  HandBackAll();
  open_ = false;
  PostAudioDeviceEvent(target_, AudioDeviceEvent::Kind::closed, generation_);
}

std::optional<AudioDeviceCaps> ManualDevice::Capabilities(int) const { return caps_; }

}  // namespace tamboro
