#pragma once
// An output stream that renders its sound when it plays it: the device calls its RenderSource
// from its own thread (the sound card's callback, JACK's process callback, the null device's
// pacer) with the frames it wants, and nothing is queued between the engine and the card.
// Open, Start and Close are called on one thread (the window's), never inside a change of the
// state: Close waits for the device's thread, which may be rendering.

#include <cstdint>
#include <string>

#include "platform/RenderSource.h"

namespace tamboro {

// The real-time priority of a device's playing thread where the system allows it, above
// everything a desktop runs.
inline constexpr int kPlayingThreadPriority = 70;

// Every stream is interleaved stereo, 16 bits a sample.
inline constexpr uint16_t kStreamChannels = 2;
inline constexpr uint32_t kStreamFrameBytes = 2 * kStreamChannels;

class AudioDevice {
 public:
  virtual ~AudioDevice() = default;

  // The TAMBORO_AUDIO value that made this device ("pulse", "null", "capture:out.wav", ...).
  virtual std::string Name() const = 0;

  // Opens a stream without starting it. `rate` and `blockFrames` are what the program would
  // like; a server with a rate and a period of its own (JACK) keeps its own. On failure
  // returns false and says why in `reason`.
  virtual bool Open(uint32_t rate, uint32_t blockFrames, std::string& reason) = 0;

  // The rate the open stream plays at.
  virtual uint32_t Rate() const = 0;

  // Starts calling `source` from the device's thread for every period it plays.
  virtual void Start(RenderSource& source) = 0;

  // Stops and closes the stream; when it returns `source` is no longer called. Nothing
  // happens when it is not open.
  virtual void Close() = 0;

  virtual bool IsOpen() const = 0;

  // Whether `source` is called from a thread of the device's own (every sound card, server and
  // pacer), rather than from whoever drives the device.
  virtual bool RendersOnItsOwnThread() const { return true; }

  // Periods in which the sound the device played had a gap (an underrun, an xrun), since
  // construction. Any thread may ask.
  virtual uint64_t Gaps() const { return 0; }

  // True while the sound server the open stream plays on has gone away. Any thread may ask.
  virtual bool ServerLost() const { return false; }
};

}  // namespace tamboro
