/*
 * Gives frame-based access to the sample data of a RIFF WAVE file. The TWaveStream constructor
 * either parses an existing header or lays down a new one, and both paths refuse a zero
 * nBlockAlign, the factor by which Read, Seek and Write convert between frames and bytes. riff_
 * and chunk_ carry the open chunks from the header code to the destructor, which closes them.
 */
#include "formats/WaveStream.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

#include "formats/WaveChecks.h"
#include "platform/LittleEndian.h"
#include "platform/RegularFile.h"

namespace tamboro {

namespace {

// The size of a regular file that can be opened for reading; -1 when it cannot be opened.
int64_t SizeOfReadableFile(const std::string& fileName) {
  const int fd = OpenRegularFile(fileName);
  if (fd < 0) return -1;
  struct stat info {};
  const bool ok = fstat(fd, &info) == 0;
  // Kept before the close, which may overwrite errno.
  const int error = errno;
  ::close(fd);
  if (!ok) throw std::system_error(error, std::generic_category(), fileName);
  return static_cast<int64_t>(info.st_size);
}

}  // namespace

// When this constructor throws, ~TWaveStream does not run, so no chunk is settled on a half-read
// or half-written header.
TWaveStream::TWaveStream(RiffFile& handle, const WaveFormatEx* format) : handle_(handle) {
  if (format == nullptr) {
    ReadHeader();
    if (handle_.Seek(dataStart_, 0) < 0) Fail("Error 10: Cannot seek in file.");
  } else {
    WriteHeader(*format);
  }
}

void TWaveStream::ReadHeader() {
  if (!handle_.Descend(riff_, nullptr, DescendMode::next)) {
    Fail("Error 12: Invalid multimedia file!");
  }
  if (riff_.ckid != FourCC("RIFF") || riff_.fccType != FourCC("WAVE")) {
    Fail("Error 13: Not a wave file!");
  }
  chunk_.ckid = FourCC("fmt ");
  if (!handle_.Descend(chunk_, &riff_, DescendMode::findChunk)) {
    Fail("Error 14: Cannot find 'fmt' chunk!");
  }
  if (chunk_.cksize < kWaveFormatPcmBytes) Fail("Error 15: Abnormal 'fmt' size!");
  uint8_t head[kWaveFormatPcmBytes];
  if (handle_.Read(head, kWaveFormatPcmBytes) != kWaveFormatPcmBytes) {
    Fail("Error 16: Cannot read 'fmt' chunk!");
  }
  format_ = WaveFormatEx::FromPcmBytes(head);
  // Only the other tags have their extension read: a 2-byte length, then that many bytes, so an
  // extensible format with cbSize 22 takes 16 + 2 + 22 = 40 bytes.
  if (format_.wFormatTag != kWaveFormatPcm && format_.wFormatTag != kWaveFormatIeeeFloat) {
    uint8_t size[2];
    if (handle_.Read(size, 2) != 2) Fail("Error 17: Cannot read 'waveformatex' length!");
    format_.cbSize = GetLe16(size);
    format_.extra.resize(format_.cbSize);
    if (format_.cbSize != 0 &&
        handle_.Read(format_.extra.data(), format_.cbSize) != format_.cbSize) {
      Fail("Error 18: Cannot read 'waveformatex'!");
    }
  }
  if (format_.wFormatTag == kWaveFormatMpegLayer3) {
    Fail("Error 19: MPEG Layer-3 compression is not supported.");
  }
  if (!handle_.Ascend(chunk_)) Fail("Error 20: Cannot ascend from 'fmt' chunk!");
  // Back to the first sub-chunk, so a "data" chunk placed before "fmt " is found too.
  if (handle_.Seek(riff_.dwDataOffset + 4, 0) < 0) Fail("Error 21: Cannot seek to data!");
  // Cleared so that nothing of the "fmt " chunk is carried into the search for "data".
  chunk_ = ChunkInfo{};
  chunk_.ckid = FourCC("data");
  if (!handle_.Descend(chunk_, &riff_, DescendMode::findChunk)) {
    Fail("Error 23: Cannot find 'data' chunk!");
  }
  if (!handle_.GetInfo()) Fail("Error 22: Cannot get info!");
  if (format_.nBlockAlign == 0) Fail("Error 06: Invalid block alignment.");
  dataStart_ = ClampToInt32(chunk_.dwDataOffset);
  // Whole frames only: 1002 bytes at 4 bytes a frame give 250, and the last 2 bytes are not
  // counted. The zero check has to stay ahead of this division.
  length_ = ClampToInt32(chunk_.cksize / format_.nBlockAlign);
}

void TWaveStream::WriteHeader(const WaveFormatEx& format) {
  if (format.nBlockAlign == 0) Fail("Error 06: Invalid block alignment.");
  riff_.fccType = FourCC("WAVE");
  riff_.cksize = 0;
  if (!handle_.CreateChunk(riff_, true)) Fail("Error 01: Cannot create chunk.");
  // Even a PCM format is written with its cbSize field: an 18-byte "fmt " chunk.
  WaveFormatEx written = format;
  // Taken from the extra bytes themselves, so a cbSize of the caller's that disagrees with them is
  // not written.
  written.cbSize = static_cast<uint16_t>(format.extra.size());
  const std::vector<uint8_t> bytes = written.ToBytes();
  chunk_.ckid = FourCC("fmt ");
  chunk_.cksize = static_cast<uint32_t>(bytes.size());
  if (!handle_.CreateChunk(chunk_, false)) Fail("Error 02: Cannot create chunk.");
  if (handle_.Write(bytes.data(), static_cast<int64_t>(bytes.size())) !=
      static_cast<int64_t>(bytes.size())) {
    Fail("Error 03: Cannot write wave format.");
  }
  format_ = written.Head();
  // The "fmt " chunk has to be closed first, or "data" would be created inside it.
  if (!handle_.Ascend(chunk_)) Fail("Error 04: Cannot ascend chunk.");
  chunk_ = ChunkInfo{};
  chunk_.ckid = FourCC("data");
  if (!handle_.CreateChunk(chunk_, false)) Fail("Error 05: Cannot create chunk.");
}

TWaveStream::~TWaveStream() {
  // Results are not examined: a read-mode stream only moves, a write-mode stream settles
  // the sizes of "data" and "RIFF" as far as the file lets it.
  handle_.Seek(0, 2);
  // Innermost first: the RIFF chunk encloses "data", so its size is final only once "data" is
  // closed.
  handle_.Ascend(chunk_);
  handle_.Ascend(riff_);
  handle_.Flush();
}

int32_t TWaveStream::Read(void* buffer, int32_t count) {
  if (count <= 0 || format_.nBlockAlign == 0) return 0;
  const int64_t bytes = handle_.Read(buffer, static_cast<int64_t>(count) * format_.nBlockAlign);
  if (bytes < 0) Fail("Error 09: Cannot read from file.");
  // A short read is rounded down: 10 bytes at 4 bytes a frame return 2.
  return static_cast<int32_t>(bytes / format_.nBlockAlign);
}

int32_t TWaveStream::Seek(int32_t offset, uint16_t origin) {
  const int64_t align = format_.nBlockAlign;
  int64_t bytes = static_cast<int64_t>(offset) * align;
  if (origin == 0) bytes += dataStart_;
  const int64_t position = handle_.Seek(bytes, origin);
  // With dataStart_ 44 and 4 bytes a frame, Seek(10, 0) goes to byte 84 and returns (84 - 44) / 4
  // = 10.
  const int64_t frame = align == 0 ? -1 : (position - dataStart_) / align;
  if (position < 0 || frame < 0) Fail("Error 10: Cannot seek in file.");
  return ClampToInt32(frame);
}

int32_t TWaveStream::Write(const void* buffer, int32_t count) {
  if (count <= 0) return 0;
  const int64_t bytes = handle_.Write(buffer, static_cast<int64_t>(count) * format_.nBlockAlign);
  if (bytes < 0) Fail("Error 11: Cannot write to file.");
  // A partial write does not throw but returns fewer frames, so the caller has to compare the
  // result with count.
  return static_cast<int32_t>(bytes / format_.nBlockAlign);
}

WaveFileHandle::WaveFileHandle(const std::string& fileName, const WaveFormatEx* format) {
  if (format == nullptr) {
    // The reader sizes its output by the file's size, learnt through a plain open first.
    const int64_t size = SizeOfReadableFile(fileName);
    if (size < 0) Fail("Error 24: Cannot open file.");
    sizeInBytes_ = ClampToInt32(size);
  }
  file_ = RiffFile::Open(fileName, format == nullptr ? RiffOpenMode::read : RiffOpenMode::create);
  if (file_ == nullptr) Fail("Error 25: Cannot open file stream.");
}

TFileWaveStream::TFileWaveStream(const std::string& fileName, const WaveFormatEx* format)
    : WaveFileHandle(fileName, format), TWaveStream(*file_, format) {
  // Copied here because fileSize_ belongs to the second base, which is constructed after the
  // handle's; in write mode it stays 0.
  fileSize_ = sizeInBytes_;
}

}  // namespace tamboro
