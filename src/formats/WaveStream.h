#pragma once
// Frame-based access to the sample data of a RIFF WAVE file. Read mode walks the RIFF
// structure and positions reads in whole frames from the first byte of the "data" chunk;
// write mode lays down the RIFF, "fmt " and "data" chunks and appends frames, the chunk
// sizes being settled by the destructor. Every failure raises TamboroError with its
// numbered message. One thread at a time.

#include <cstdint>
#include <memory>
#include <string>

#include "platform/RiffFile.h"
#include "platform/WaveFormat.h"

namespace tamboro {

class TWaveStream {
 public:
  // `format` nullptr: read mode; otherwise write mode with that format. The stream works on
  // `handle` but does not own it.
  TWaveStream(RiffFile& handle, const WaveFormatEx* format);
  virtual ~TWaveStream();
  TWaveStream(const TWaveStream&) = delete;
  TWaveStream& operator=(const TWaveStream&) = delete;

  // Whole frames read at the current position (reading may run on behind the data chunk).
  virtual int32_t Read(void* buffer, int32_t count);
  // origin: 0 from dataStart, 1 from the current position, 2 from the end of the file.
  // Returns the new position in frames from dataStart.
  virtual int32_t Seek(int32_t offset, uint16_t origin);
  // Whole frames appended.
  virtual int32_t Write(const void* buffer, int32_t count);
  void SetPosition(int32_t frame) { Seek(frame, 0); }

  // Read mode: the whole "fmt " record; write mode: the caller's format without extra bytes.
  const WaveFormatEx& format() const { return format_; }
  int32_t dataStart() const { return dataStart_; }
  int32_t length() const { return length_; }
  int32_t fileSize() const { return fileSize_; }

 protected:
  int32_t fileSize_ = 0;

 private:
  void ReadHeader();
  void WriteHeader(const WaveFormatEx& format);

  WaveFormatEx format_;
  int32_t dataStart_ = 0;
  int32_t length_ = 0;
  RiffFile& handle_;
  ChunkInfo chunk_;
  ChunkInfo riff_;
};

// Owns the file handle of a TFileWaveStream; a base of it so the handle opens before the
// stream reads its header and closes after the stream has settled its chunks.
class WaveFileHandle {
 protected:
  WaveFileHandle(const std::string& fileName, const WaveFormatEx* format);
  std::unique_ptr<RiffFile> file_;
  int32_t sizeInBytes_ = 0;
};

// A TWaveStream on a named file. Read mode (`format` nullptr) also takes the file's size
// into fileSize(); write mode creates or truncates the file.
class TFileWaveStream : private WaveFileHandle, public TWaveStream {
 public:
  TFileWaveStream(const std::string& fileName, const WaveFormatEx* format);
};

}  // namespace tamboro
