/*
 * Grows a WAV file through one descriptor. Create writes a header for zero bytes and takes over
 * the descriptor; Append then places samples by dataBytes_, and raises that count and patches the
 * sizes only once they are written. Append needs a successful Create before it.
 */
#include "platform/CaptureWavFile.h"

#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>

#include "platform/PcmWaveHeader.h"

namespace tamboro {
namespace {

constexpr uint32_t kHeaderBytes = kWaveHeaderBytes;
// RIFF sizes are 32-bit; the data chunk stops short of overflowing the RIFF size.
constexpr uint32_t kMaxDataBytes = 0xFFFFFFFFu - (kHeaderBytes - 8);

bool WriteAll(int fd, const uint8_t* bytes, size_t length, off_t offset) noexcept {
  while (length > 0) {
    // pwrite may take only part: if 60 of 100 bytes go out, the next turn writes 40 at offset +
    // 60.
    const ssize_t n = pwrite(fd, bytes, length, offset);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    bytes += n;
    length -= static_cast<size_t>(n);
    offset += n;
  }
  return true;
}

}  // namespace

CaptureWavFile::~CaptureWavFile() {
  if (fd_ >= 0) close(fd_);
}

bool CaptureWavFile::Create(const std::string& path, uint16_t channels, uint32_t rate,
                            std::string& reason) {
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) {
    reason = "cannot create " + path + ": " + std::strerror(errno);
    return false;
  }
  const std::array<uint8_t, kHeaderBytes> header = PcmWaveHeader(rate, channels, 0);
  if (!WriteAll(fd, header.data(), header.size(), 0)) {
    reason = "cannot write " + path + ": " + std::strerror(errno);
    // The reason is built first, since close may overwrite errno.
    close(fd);
    return false;
  }
  if (fd_ >= 0) close(fd_);
  fd_ = fd;
  channels_ = channels;
  rate_ = rate;
  dataBytes_ = 0;
  return true;
}

bool CaptureWavFile::Append(const uint8_t* bytes, size_t length, int& error) noexcept {
  if (length > kMaxDataBytes - dataBytes_) return true;  // full: stop growing, stay valid
  // The position comes from dataBytes_, which a failed write leaves unchanged, so the next append
  // overwrites any partial data.
  if (!WriteAll(fd_, bytes, length, off_t{kHeaderBytes} + dataBytes_)) {
    error = errno;
    return false;
  }
  dataBytes_ += static_cast<uint32_t>(length);
  // A scratch header: only its two size fields reach the file.
  std::array<uint8_t, kHeaderBytes> header;
  SetPcmWaveSizes(header.data(), dataBytes_);
  const bool patched = WriteAll(fd_, &header[kRiffSizeOffset], 4, kRiffSizeOffset) &&
                       WriteAll(fd_, &header[kDataSizeOffset], 4, kDataSizeOffset);
  if (!patched) error = errno;
  return patched;
}

}  // namespace tamboro
