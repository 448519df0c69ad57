#pragma once
// The sound card through RtAudio. Built for one RtAudio API ("pulse", "alsa", "jack") or for
// "auto", which tries every API compiled into RtAudio in its own order and keeps the first
// that opens. RtAudio's callback thread only copies queued blocks (BlockStream::Render); the
// period is PeriodFrames (JACK: the server's), with as few periods as the server plays without
// gaps, so the latency is the caller's pipeline of blocks and little more.
//
// Through a Pulse server (PulseAudio, or PipeWire's pipewire-pulse) RtAudio's thread pushes
// into the server's buffer. A watcher thread of the device then keeps that stream playing:
// - PipeWire takes a whole graph period (its quantum) from the buffer at once. The playing
//   thread sees what the server takes between two writes that had to wait; when that is all the
//   buffer holds, the buffer is too small for the quantum, and the watcher opens the stream again
//   with twice the buffer, as often as needed (what the old stream held is lost, once). PulseAudio takes small pieces and keeps the least.
// - When the server goes away the stream stops at once (no thread spins on a dead connection),
//   ServerAway() says so, and the watcher tries to open it again once a second. The queued blocks
//   wait meanwhile and play on when it opens.

#include <atomic>
#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "platform/AudioDevice.h"
#include "platform/BlockStream.h"
#include "platform/TimedSignal.h"

class RtAudio;

namespace tamboro {

class RtAudioDevice : public AudioDevice {
 public:
  static constexpr unsigned kPeriodFrames = kDefaultPeriodFrames;
  // The most a Pulse server is asked to buffer, whatever its quantum.
  static constexpr unsigned kMostBufferedFrames = 16384;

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
  // The queue's underruns, and the gaps of a Pulse server whose buffer ran empty.
  uint64_t Gaps() const override {
    return stream_.Gaps() + serverGaps_.load(std::memory_order_relaxed);
  }
  bool ServerAway() const override { return away_.load(std::memory_order_relaxed); }

  // RtAudio's thread, from its error callback: the server connection broke.
  void NoteConnectionLost() noexcept;
  bool ConnectionLost() const noexcept { return lost_.load(std::memory_order_relaxed); }

 private:
  static int Callback(void* output, void* input, unsigned frames, double time, unsigned status,
                      void* self);
  bool OpenWith(int api, int deviceId, const AudioFormat& format, QObject* target,
                uint32_t generation, std::string& reason);
  // Makes the RtAudio stream of the opening with `buffers_` periods and starts it.
  bool StartStream(std::string& reason);
  void StopStream();
  void NoteWrite(unsigned frames) noexcept;
  void Watch();

  std::string api_;
  std::unique_ptr<RtAudio> audio_;
  BlockStream stream_;
  uint16_t blockAlign_ = 4;
  QObject* target_ = nullptr;
  uint32_t generation_ = 0;

  // The opening, kept for the watcher's reopenings.
  int openedApi_ = 0;
  int deviceId_ = kPreferredDevice;
  uint32_t rate_ = 0;
  uint16_t channels_ = 2;
  unsigned buffers_ = 2;
  bool pushes_ = false;  // a Pulse stream: watched, and the playing thread waits for blocks
  std::chrono::nanoseconds blockWait_{};

  // Playing thread only: what the server took since the last write that waited.
  std::chrono::steady_clock::time_point returned_{};
  unsigned takenFrames_ = 0;
  unsigned firstTaken_ = 0;  // the first request: all the server buffers
  int wholeBufferTakes_ = 0;

  std::atomic<uint64_t> serverGaps_{0};
  std::atomic<bool> lost_{false};
  std::atomic<bool> tooSmall_{false};
  std::atomic<bool> away_{false};
  std::atomic<bool> stopWatching_{false};
  TimedSignal attention_;
  std::thread watcher_;
};

}  // namespace tamboro
