#pragma once
// Buffered file I/O with RIFF chunk navigation: the layer the WAV stream is built on.
// One instance owns one open file; used on one thread at a time.

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

namespace tamboro {

// A four-character code as a little-endian 32-bit word: "RIFF" is 0x46464952.
constexpr uint32_t FourCC(const char (&code)[5]) {
  return static_cast<uint32_t>(static_cast<uint8_t>(code[0])) |
         static_cast<uint32_t>(static_cast<uint8_t>(code[1])) << 8 |
         static_cast<uint32_t>(static_cast<uint8_t>(code[2])) << 16 |
         static_cast<uint32_t>(static_cast<uint8_t>(code[3])) << 24;
}

// Describes one chunk: its code, the size of its contents, the form type of a RIFF or LIST
// chunk, and the file offset of its contents (for RIFF and LIST: of the form type).
struct ChunkInfo {
  uint32_t ckid = 0;
  uint32_t cksize = 0;
  uint32_t fccType = 0;
  int64_t dwDataOffset = 0;
  bool dirty = false;  // created by CreateChunk: Ascend settles its size
};

enum class RiffOpenMode {
  read,   // existing file, read only
  create  // created or truncated, read and write
};

enum class DescendMode {
  next,      // take the chunk header at the current position
  findChunk  // skip sub-chunks until one with the wanted ckid
};

class RiffFile {
 public:
  // nullptr when the file cannot be opened in that mode.
  static std::unique_ptr<RiffFile> Open(const std::string& path, RiffOpenMode mode);
  ~RiffFile();
  RiffFile(const RiffFile&) = delete;
  RiffFile& operator=(const RiffFile&) = delete;

  // Bytes read (fewer at the end of the file), or -1 on an I/O failure.
  int64_t Read(void* buffer, int64_t bytes);
  // Bytes written, or -1 on an I/O failure.
  int64_t Write(const void* buffer, int64_t bytes);
  // origin: 0 from the start, 1 from the current position, 2 from the end. Returns the new
  // position, or -1 when the seek fails or would end before the start of the file.
  int64_t Seek(int64_t offset, int origin);

  // Reads a chunk header into `chunk` and stands at its contents (behind the form type of a
  // RIFF or LIST chunk). With `parent`, the search never leaves the parent's contents.
  bool Descend(ChunkInfo& chunk, const ChunkInfo* parent, DescendMode mode);
  // Leaves `chunk`: a created chunk gets its size written and an even length; the position
  // moves behind the chunk (and its pad byte).
  bool Ascend(ChunkInfo& chunk);
  // Writes the header of a new chunk at the current position with a size placeholder
  // (`riff`: "RIFF", placeholder, then chunk.fccType).
  bool CreateChunk(ChunkInfo& chunk, bool riff);

  bool Flush();
  // Whether the handle is in a usable state (no earlier I/O failure).
  bool GetInfo() const;

 private:
  explicit RiffFile(std::FILE* file);
  // The C library needs a seek between a read and a following write (and back).
  void SwitchDirection(bool writing);

  std::FILE* file_;
  bool lastWasWrite_ = false;
};

}  // namespace tamboro
