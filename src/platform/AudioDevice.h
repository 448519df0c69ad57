#pragma once
// An output stream of 16-bit PCM blocks, the layer under the wave output component.
// Every call is made on the thread that runs the audio cycle. A device reports through
// AudioDeviceEvents posted to the target QObject given at Open: one "opened", one "done" per block
// (in the order written, also for blocks handed back by Reset or Close) and one "closed". Nothing
// of the caller ever runs on a device's own thread.

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

class QObject;

namespace tamboro {

// The PCM format record a stream is opened with (the fields of a WAVEFORMATEX).
struct AudioFormat {
  uint16_t formatTag = 1;
  uint16_t channels = 0;
  uint32_t samplesPerSec = 0;
  uint32_t avgBytesPerSec = 0;
  uint16_t blockAlign = 0;
  uint16_t bitsPerSample = 0;
};

// One block of sample data queued on a device. The caller owns it and keeps it alive until
// the device reports it done (or has been closed); the device only reads `data`.
struct AudioBlock {
  std::unique_ptr<uint8_t[]> data;
  uint32_t length = 0;
  // Set by the device when the block is written: the reset count at that moment, so a
  // reset hands back exactly the blocks written before it.
  uint32_t resetEpoch = 0;
};

// Support flags of AudioDeviceCaps::support, with the values of the waveOut capability bits.
inline constexpr uint32_t kCapsPitch = 0x0001;
inline constexpr uint32_t kCapsPlaybackRate = 0x0002;
inline constexpr uint32_t kCapsVolume = 0x0004;
inline constexpr uint32_t kCapsLRVolume = 0x0008;
inline constexpr uint32_t kCapsSync = 0x0010;
inline constexpr uint32_t kCapsSampleAccurate = 0x0020;

struct AudioDeviceCaps {
  uint16_t channels = 0;
  uint32_t support = 0;
};

// The device identifier that picks the system's preferred output.
inline constexpr int kPreferredDevice = -1;

// The real-time priority of a device's playing thread where the system allows it: above the
// engine thread that fills the queue, so the queue is drained on time.
inline constexpr int kPlayingThreadPriority = 70;

// True when the devices that play can take `format` (16-bit PCM, 1 to 8 channels, a rate of
// 1000 to 384000 Hz, a consistent block alignment); otherwise says why in `reason`.
bool IsPlayablePcm(const AudioFormat& format, std::string& reason);

class AudioDevice {
 public:
  virtual ~AudioDevice() = default;

  // The TAMBORO_AUDIO value that made this device ("pulse", "null", "capture:out.wav", ...).
  virtual std::string Name() const = 0;

  // Opens a stream on output `deviceId` (kPreferredDevice or 0..9). On failure returns false
  // and says why in `reason`; no event is posted then.
  virtual bool Open(int deviceId, const AudioFormat& format, QObject* target, uint32_t generation,
                    std::string& reason) = 0;

  // Queues a block behind the ones written before.
  virtual void Write(AudioBlock& block) = 0;

  // Stops at once and hands back every block written so far as done; the stream stays open.
  virtual void Reset() = 0;

  // Stops the stream. When Close returns the device no longer reads any block; blocks it had
  // not handed back yet are reported done afterwards, followed by "closed".
  virtual void Close() = 0;

  // What output `deviceId` can do; nothing when the query fails.
  virtual std::optional<AudioDeviceCaps> Capabilities(int deviceId) const = 0;

  // The output volume word (left in the low 16 bits, right in the high 16 bits), applied in
  // software by the devices that play. Kept across openings.
  uint32_t Volume() const { return volume_.load(std::memory_order_relaxed); }
  void SetVolume(uint32_t word) { volume_.store(word, std::memory_order_relaxed); }

  // The caller's block, taken at the next Open. The device plays at most a block at a time,
  // and no more than its usual period, so the latency stays the caller's pipeline of blocks;
  // a sound server that keeps a buffer of its own (PulseAudio, ALSA) is asked for about two
  // blocks, the least it plays without gaps when each block is answered at once. Servers with
  // a period of their own (JACK) keep theirs.
  static constexpr uint32_t kDefaultPeriodFrames = 256;
  uint32_t PeriodFrames() const { return std::min(blockFrames_, kDefaultPeriodFrames); }
  uint32_t BufferedPeriods() const {
    const uint32_t period = PeriodFrames();
    return std::max<uint32_t>(2, (2 * blockFrames_ + period - 1) / period);
  }
  void SetBlockFrames(uint32_t frames) { blockFrames_ = frames > 0 ? frames : 1; }
  // What a stream holds before it starts to play: the same two blocks the server buffers.
  uint32_t StartFrames() const { return 2 * blockFrames_; }

  // Underruns: periods the device filled with silence because the queue ran dry while it was
  // playing (the silence before the first block of an opening or after a reset is no gap).
  // Any thread may ask.
  virtual uint64_t Gaps() const { return 0; }

 private:
  std::atomic<uint32_t> volume_{0xFFFFFFFFu};
  uint32_t blockFrames_ = kDefaultPeriodFrames;
};

}  // namespace tamboro
