#pragma once
// A device for tests: it starts no thread and plays nothing; a block is done only when the
// test says so. It records what the wave output asked of it (the format, the resets) and lets
// the test read the queued blocks' bytes. Its notifications are posted like a real device's
// and arrive when the test processes events.

#include <cstdint>
#include <deque>
#include <optional>
#include <span>
#include <string>

#include "platform/AudioDevice.h"

namespace tamboro {

class ManualDevice : public AudioDevice {
 public:
  std::string Name() const override;
  bool Open(int deviceId, const AudioFormat& format, QObject* target, uint32_t generation,
            std::string& reason) override;
  void Write(AudioBlock& block) override;
  void Reset() override;
  void Close() override;
  std::optional<AudioDeviceCaps> Capabilities(int deviceId) const override;

  // Blocks written and not yet completed, reset or closed.
  size_t InFlight() const { return queued_.size(); }
  // Queued block `index` (0 = the one playing now) and its bytes.
  const AudioBlock* QueuedBlock(size_t index) const { return queued_.at(index); }
  std::span<const uint8_t> QueuedBytes(size_t index) const;
  // Finishes the oldest queued block: posts its done notification. False when none is queued.
  bool CompleteNext();
  // Posts a done notification naming any block and opening, as a late or stray one would.
  void PostDone(const AudioBlock* block, uint32_t generation);

  bool IsOpen() const { return open_; }
  int OpenCalls() const { return openCalls_; }
  int ResetCalls() const { return resetCalls_; }
  int CloseCalls() const { return closeCalls_; }
  const AudioFormat& LastFormat() const { return format_; }
  int LastDeviceId() const { return deviceId_; }
  uint32_t Generation() const { return generation_; }

  // Makes the following Opens fail, as a missing sound card would.
  void SetOpenFails(bool fails) { openFails_ = fails; }
  // What Capabilities reports, for every device id; nothing = the query fails.
  void SetCapabilities(std::optional<AudioDeviceCaps> caps) { caps_ = caps; }

 private:
  void HandBackAll();

  std::deque<const AudioBlock*> queued_;
  QObject* target_ = nullptr;
  uint32_t generation_ = 0;
  AudioFormat format_;
  int deviceId_ = 0;
  bool open_ = false;
  bool openFails_ = false;
  int openCalls_ = 0;
  int resetCalls_ = 0;
  int closeCalls_ = 0;
  std::optional<AudioDeviceCaps> caps_ = AudioDeviceCaps{2, kCapsVolume | kCapsLRVolume};
};

}  // namespace tamboro
