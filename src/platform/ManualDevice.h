#pragma once
// A device for tests: it starts no thread and plays nothing by itself; the test asks for each
// period (Pull), on its own thread, as a sound card's callback would. It records what it was
// asked to do (openings, the block size, closings).

#include <cstdint>
#include <string>
#include <vector>

#include "platform/AudioDevice.h"

namespace tamboro {

class ManualDevice : public AudioDevice {
 public:
  std::string Name() const override;
  bool Open(uint32_t rate, uint32_t blockFrames, std::string& reason) override;
  uint32_t Rate() const override { return rate_; }
  void Start(RenderSource& source) override;
  void Close() override;
  bool IsOpen() const override { return open_; }
  // Pull renders on the caller's thread.
  bool RendersOnItsOwnThread() const override { return false; }

  // Renders `frames` frames from the source, as the card's callback would; empty while the
  // stream is not started.
  std::vector<int16_t> Pull(uint32_t frames);
  // One period of the block size asked for at the last Open.
  std::vector<int16_t> Pull() { return Pull(blockFrames_); }
  // A note of the device's own MIDI input, at the frame the next Pull starts with.
  void PlayNote(uint8_t note, uint8_t velocity);

  bool IsStarted() const { return source_ != nullptr; }
  int OpenCalls() const { return openCalls_; }
  int CloseCalls() const { return closeCalls_; }
  uint32_t LastBlockFrames() const { return blockFrames_; }

  // Makes the following Opens fail, as a missing sound card would.
  void SetOpenFails(bool fails) { openFails_ = fails; }
  // The rate the device plays at, whatever the program asks for (a JACK server's).
  void SetServerRate(uint32_t rate) { serverRate_ = rate; }

 private:
  RenderSource* source_ = nullptr;
  uint32_t rate_ = 44100;
  uint32_t serverRate_ = 0;
  uint32_t blockFrames_ = 0;
  bool open_ = false;
  bool openFails_ = false;
  int openCalls_ = 0;
  int closeCalls_ = 0;
};

}  // namespace tamboro
