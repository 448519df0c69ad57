#pragma once
// Tamboro's own JACK client "tamboro": audio outputs out_L and out_R, connected to the
// system's first two playback ports when started, and the MIDI input midi_in. The server keeps
// its own rate and period. JACK's process thread calls the source for every period, cut at
// each note-on of midi_in at its frame, through a fixed scratch buffer in chunks, so any
// period the server changes to plays on with nothing reallocated. Open, Start and Close are
// called on one thread; Gaps and ServerLost on any.

#include <jack/jack.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <string>

#include "platform/AudioDevice.h"

namespace tamboro {

class JackDevice : public AudioDevice {
 public:
  // Frames the source renders per call at most; a longer period is rendered in chunks.
  static constexpr uint32_t kChunkFrames = 1024;

  JackDevice() = default;
  ~JackDevice() override;
  JackDevice(const JackDevice&) = delete;
  JackDevice& operator=(const JackDevice&) = delete;

  std::string Name() const override;
  // Joins the running JACK server (never starts one) and registers the ports. `rate` and
  // `blockFrames` are not asked of the server: it plays at its own.
  bool Open(uint32_t rate, uint32_t blockFrames, std::string& reason) override;
  uint32_t Rate() const override;
  // Once per Open. A server that refuses to activate the client is going away: ServerLost
  // turns true then.
  void Start(RenderSource& source) override;
  // Also after the server went away, which still leaves the client to be closed. Clears
  // ServerLost; Gaps keeps counting.
  void Close() override;
  bool IsOpen() const override;
  uint64_t Gaps() const override;
  bool ServerLost() const override;

 private:
  static int Process(jack_nframes_t frames, void* self);
  static int CountXrun(void* self);
  static void LoseServer(void* self);
  // Renders `frames` into the two ports' buffers, at most kChunkFrames a call.
  void RenderSpan(float* left, float* right, uint32_t frames) noexcept;
  void ConnectToPlayback();

  jack_client_t* client_ = nullptr;
  jack_port_t* left_ = nullptr;
  jack_port_t* right_ = nullptr;
  jack_port_t* midi_ = nullptr;
  RenderSource* source_ = nullptr;
  uint32_t rate_ = 0;
  bool active_ = false;
  std::atomic<uint64_t> gaps_{0};
  std::atomic<bool> serverLost_{false};
  std::array<int16_t, 2 * kChunkFrames> scratch_{};
};

}  // namespace tamboro
