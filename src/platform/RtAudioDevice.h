#pragma once
// The sound card through RtAudio. Built for one RtAudio API ("pulse", "alsa", "jack") or for
// "auto", which tries every API compiled into RtAudio in its own order and keeps the first
// that opens. RtAudio's callback thread only copies queued blocks (BlockStream::Render); the
// period is PeriodFrames (JACK: the server's), with as few periods as the server plays without
// gaps, so the latency is the caller's pipeline of blocks and little more.

#include <memory>
#include <optional>
#include <string>

#include "platform/AudioDevice.h"
#include "platform/BlockStream.h"

class RtAudio;

namespace tamboro {

class RtAudioDevice : public AudioDevice {
 public:
  static constexpr unsigned kPeriodFrames = kDefaultPeriodFrames;

  // `api` is "auto", "pulse", "alsa" or "jack".
  explicit RtAudioDevice(std::string api);
  ~RtAudioDevice() override;

  std::string Name() const override;
  bool Open(int deviceId, const AudioFormat& format, QObject* target, uint32_t generation,
            std::string& reason) override;
  void Write(AudioBlock& block) override;
  void Reset() override;
  void Close() override;
  // Device ids count the outputs of the API (auto: RtAudio's default API) in RtAudio's order.
  std::optional<AudioDeviceCaps> Capabilities(int deviceId) const override;
  uint64_t Gaps() const override { return stream_.Gaps(); }

 private:
  static int Callback(void* output, void* input, unsigned frames, double time, unsigned status,
                      void* self);
  bool OpenWith(int api, int deviceId, const AudioFormat& format, QObject* target,
                uint32_t generation, std::string& reason);

  std::string api_;
  std::unique_ptr<RtAudio> audio_;
  BlockStream stream_;
  uint16_t blockAlign_ = 4;
  QObject* target_ = nullptr;
  uint32_t generation_ = 0;
};

}  // namespace tamboro
