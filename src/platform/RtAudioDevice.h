#pragma once
// ALSA's "default" device through RtAudio (TAMBORO_AUDIO=alsa). RtAudio's callback thread
// renders each period as the card asks for it; the period is the block, and the card buffers
// two of them.

#include <atomic>
#include <memory>
#include <string>

#include "platform/AudioDevice.h"

class RtAudio;

namespace tamboro {

class RtAudioDevice : public AudioDevice {
 public:
  RtAudioDevice();
  ~RtAudioDevice() override;

  std::string Name() const override;
  bool Open(uint32_t rate, uint32_t blockFrames, std::string& reason) override;
  uint32_t Rate() const override { return rate_; }
  void Start(RenderSource& source) override;
  void Close() override;
  bool IsOpen() const override { return audio_ != nullptr; }
  uint64_t Gaps() const override { return gaps_.load(std::memory_order_relaxed); }
  bool ServerLost() const override { return lost_.load(std::memory_order_relaxed); }

  // RtAudio's thread, from its error callback: a write to the card failed.
  void NoteServerLost() noexcept { lost_.store(true, std::memory_order_relaxed); }

 private:
  static int Callback(void* output, void* input, unsigned frames, double time, unsigned status,
                      void* self);

  std::unique_ptr<RtAudio> audio_;
  uint32_t rate_ = 44100;
  // Set before the stream starts, cleared after it stopped: the callback renders silence
  // until the stream has a source.
  std::atomic<RenderSource*> source_{nullptr};
  std::atomic<uint64_t> gaps_{0};
  std::atomic<bool> lost_{false};
};

}  // namespace tamboro
