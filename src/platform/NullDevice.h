#pragma once
// A silent device that renders at exactly the pace a sound card of the stream's rate would, a
// block at a time, each when the last of its frames is due: its playing thread follows
// absolute steady_clock time from the start, so load on the machine delays a period but never
// changes how many frames are due.

#include <atomic>
#include <cstdint>
#include <thread>
#include <vector>

#include "platform/AudioDevice.h"

namespace tamboro {

class NullDevice : public AudioDevice {
 public:
  NullDevice() = default;
  ~NullDevice() override;

  std::string Name() const override;
  bool Open(uint32_t rate, uint32_t blockFrames, std::string& reason) override;
  uint32_t Rate() const override { return rate_; }
  void Start(RenderSource& source) override;
  void Close() override;
  bool IsOpen() const override { return open_; }

  // Frames rendered since construction.
  uint64_t FramesPlayed() const { return framesPlayed_.load(std::memory_order_relaxed); }

 protected:
  // At every Open, after the request has been checked: may refuse the stream.
  virtual bool Prepare(uint32_t rate, std::string& reason);
  // Playing thread, after each period: the bytes just played. Must not allocate or block.
  virtual void Played(const int16_t* frames, uint32_t count) noexcept;
  // After the playing thread has stopped.
  virtual void Stopped();

 private:
  void Run(RenderSource& source) noexcept;

  uint32_t rate_ = 44100;
  uint32_t periodFrames_ = 0;
  bool open_ = false;
  std::vector<int16_t> period_;
  std::atomic<uint64_t> framesPlayed_{0};
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

}  // namespace tamboro
