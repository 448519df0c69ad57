#pragma once
// A stream on a PulseAudio server, or on PipeWire through pipewire-pulse, over libpulse's
// asynchronous API: libpulse's own thread renders exactly the bytes the server asks for, when
// it asks, so nothing waits between the engine and the server.
//
// The server is asked to hold at most two blocks; pipewire-pulse asks for a whole graph period
// (the quantum) each time its graph takes one. Every underflow the server reports (a time it had
// nothing to play) counts as a gap. When the server goes away the stream stops, libpulse's
// thread sleeps in poll() and ServerLost() says so.

#include <atomic>
#include <cstdint>
#include <string>

#include "platform/AudioDevice.h"

struct pa_context;
struct pa_stream;
struct pa_threaded_mainloop;

namespace tamboro {

class PulseDevice : public AudioDevice {
 public:
  PulseDevice() = default;
  ~PulseDevice() override;

  std::string Name() const override { return "pulse"; }
  bool Open(uint32_t rate, uint32_t blockFrames, std::string& reason) override;
  uint32_t Rate() const override { return rate_; }
  void Start(RenderSource& source) override;
  void Close() override;
  bool IsOpen() const override { return mainloop_ != nullptr; }
  uint64_t Gaps() const override { return gaps_.load(std::memory_order_relaxed); }
  bool ServerLost() const override { return lost_.load(std::memory_order_relaxed); }

 private:
  static void OnContextState(pa_context* context, void* self);
  static void OnStreamState(pa_stream* stream, void* self);
  static void OnWrite(pa_stream* stream, size_t bytes, void* self);
  static void OnUnderflow(pa_stream* stream, void* self);
  // Connects to the server and makes the stream, with the loop locked.
  bool Connect(uint32_t blockFrames, std::string& reason);

  pa_threaded_mainloop* mainloop_ = nullptr;
  pa_context* context_ = nullptr;
  pa_stream* stream_ = nullptr;
  uint32_t rate_ = 44100;
  // Set before the first period the source is asked for; cleared once the stream is gone.
  std::atomic<RenderSource*> source_{nullptr};
  std::atomic<uint64_t> gaps_{0};
  std::atomic<bool> lost_{false};
  // libpulse's thread only: whether it asked for real-time priority yet.
  bool priorityAsked_ = false;
};

}  // namespace tamboro
