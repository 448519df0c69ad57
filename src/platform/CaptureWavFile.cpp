#include "platform/CaptureWavFile.h"

#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>

namespace tamboro {
namespace {

constexpr uint32_t kHeaderBytes = 44;
// RIFF sizes are 32-bit; the data chunk stops short of overflowing the RIFF size.
constexpr uint32_t kMaxDataBytes = 0xFFFFFFFFu - (kHeaderBytes - 8);

void PutLe(uint8_t* at, uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) at[i] = static_cast<uint8_t>(value >> (8 * i));
}

bool WriteAll(int fd, const uint8_t* bytes, size_t length, off_t offset) noexcept {
  while (length > 0) {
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
  std::array<uint8_t, kHeaderBytes> header{};
  const uint16_t blockAlign = static_cast<uint16_t>(channels * 2);
  std::memcpy(&header[0], "RIFF", 4);
  PutLe(&header[4], kHeaderBytes - 8, 4);
  std::memcpy(&header[8], "WAVEfmt ", 8);
  PutLe(&header[16], 16, 4);
  PutLe(&header[20], 1, 2);
  PutLe(&header[22], channels, 2);
  PutLe(&header[24], rate, 4);
  PutLe(&header[28], rate * blockAlign, 4);
  PutLe(&header[32], blockAlign, 2);
  PutLe(&header[34], 16, 2);
  std::memcpy(&header[36], "data", 4);
  PutLe(&header[40], 0, 4);
  if (!WriteAll(fd, header.data(), header.size(), 0)) {
    reason = "cannot write " + path + ": " + std::strerror(errno);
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
  if (!WriteAll(fd_, bytes, length, off_t{kHeaderBytes} + dataBytes_)) {
    error = errno;
    return false;
  }
  dataBytes_ += static_cast<uint32_t>(length);
  uint8_t size[4];
  PutLe(size, dataBytes_ + (kHeaderBytes - 8), 4);
  bool patched = WriteAll(fd_, size, 4, 4);
  PutLe(size, dataBytes_, 4);
  patched = patched && WriteAll(fd_, size, 4, 40);
  if (!patched) error = errno;
  return patched;
}

}  // namespace tamboro
