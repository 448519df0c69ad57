#pragma once
// TAMBORO_AUDIO=auto: the first of several devices that opens, tried in order at every Open
// (a JACK server that runs, else the Pulse or PipeWire server, else ALSA's default).

#include <memory>
#include <vector>

#include "platform/AudioDevice.h"

namespace tamboro {

class AutoDevice : public AudioDevice {
 public:
  explicit AutoDevice(std::vector<std::unique_ptr<AudioDevice>> choices);

  std::string Name() const override { return "auto"; }
  // The reasons of every device that did not open, one after the other.
  bool Open(uint32_t rate, uint32_t blockFrames, std::string& reason) override;
  uint32_t Rate() const override;
  void Start(RenderSource& source) override;
  void Close() override;
  bool IsOpen() const override { return open_ != nullptr; }
  // Every device's, so the count never goes back when another one opens.
  uint64_t Gaps() const override;
  bool ServerLost() const override;

 private:
  std::vector<std::unique_ptr<AudioDevice>> choices_;
  AudioDevice* open_ = nullptr;
};

}  // namespace tamboro
