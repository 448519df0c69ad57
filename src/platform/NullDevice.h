#pragma once
// A silent device that consumes blocks at exactly the pace a sound card of the stream's rate
// would, a period (PeriodFrames) at a time: its playing thread follows absolute steady_clock time
// from the moment of opening, so load on the machine delays a period but never changes how many
// frames are due. One output, device 0 (also the preferred one).

#include <atomic>
#include <cstdint>
#include <thread>
#include <vector>

#include "platform/AudioDevice.h"
#include "platform/BlockStream.h"

namespace tamboro {

class NullDevice : public AudioDevice {
 public:
  // Frames the playing thread consumes at a time, until SetBlockFrames says otherwise.
  static constexpr uint32_t kPeriodFrames = kDefaultPeriodFrames;

  NullDevice() = default;
  ~NullDevice() override;

  std::string Name() const override;
  bool Open(int deviceId, const AudioFormat& format, QObject* target, uint32_t generation,
            std::string& reason) override;
  void Write(AudioBlock& block) override;
  void Reset() override;
  void Close() override;
  std::optional<AudioDeviceCaps> Capabilities(int deviceId) const override;

  // Periods that found no block to play, and the frames of silence played instead.
  uint64_t Underruns() const { return stream_.Underruns(); }
  uint64_t SilentFrames() const { return stream_.SilentFrames(); }
  uint64_t Gaps() const override { return stream_.Gaps(); }

 protected:
  // Engine thread, at every Open, after the format has been checked: may refuse the stream.
  virtual bool Prepare(const AudioFormat& format, std::string& reason);
  // Playing thread, after each period: the bytes just played. Must not allocate or block.
  virtual void Played(const uint8_t* bytes, size_t length) noexcept;
  // Engine thread, after the playing thread has stopped.
  virtual void Stopped();

 private:
  void Run(uint32_t rate, uint32_t periodFrames) noexcept;

  BlockStream stream_;
  std::vector<uint8_t> period_;
  QObject* target_ = nullptr;
  uint32_t generation_ = 0;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

}  // namespace tamboro
