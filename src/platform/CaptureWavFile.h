#pragma once
// A 16-bit PCM WAV file that grows by appending frames and is a complete, valid file after
// every append: the data goes to the end first, then the header's two sizes are patched, all
// with plain writes to the descriptor (no user-space buffer). Whatever ends the process, even
// SIGTERM or SIGKILL, the file on disk holds a correct header for the frames it counts.
// Append may be called from a real-time thread: it makes system calls but never allocates.

#include <cstddef>
#include <cstdint>
#include <string>

namespace tamboro {

class CaptureWavFile {
 public:
  CaptureWavFile() = default;
  ~CaptureWavFile();
  CaptureWavFile(const CaptureWavFile&) = delete;
  CaptureWavFile& operator=(const CaptureWavFile&) = delete;

  // Creates (or truncates) `path` and writes a header for zero frames.
  bool Create(const std::string& path, uint16_t channels, uint32_t rate, std::string& reason);
  bool IsOpen() const { return fd_ >= 0; }
  uint16_t channels() const { return channels_; }
  uint32_t rate() const { return rate_; }

  // Appends whole frames. False, with the errno of the failure, when the write failed; the
  // frames are then not counted, and frames that would pass the 4 GiB limit are not written.
  bool Append(const uint8_t* bytes, size_t length, int& error) noexcept;

  // Bytes of sample data written so far.
  uint32_t dataBytes() const { return dataBytes_; }

 private:
  int fd_ = -1;
  uint16_t channels_ = 0;
  uint32_t rate_ = 0;
  uint32_t dataBytes_ = 0;
};

}  // namespace tamboro
