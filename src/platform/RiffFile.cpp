/*
 * Reads and writes nested RIFF chunks through one buffered stream, whose position is the state the
 * methods share. Descend and CreateChunk work from the current position and leave it just behind
 * the header; Ascend moves it behind the chunk. To write, call CreateChunk, Write the data, then
 * Ascend, inner chunks before the outer one, since Ascend takes the size from the position.
 */
#include "platform/RiffFile.h"

#include <sys/types.h>

#include "platform/LittleEndian.h"
#include "platform/RegularFile.h"

namespace tamboro {

namespace {

constexpr size_t kBufferBytes = 64 * 1024;

bool HasFormType(uint32_t ckid) { return ckid == FourCC("RIFF") || ckid == FourCC("LIST"); }

// Chunks are padded to an even length that cksize does not count: data at 20 with size 5 ends at
// 26.
int64_t PaddedEnd(const ChunkInfo& chunk) {
  return chunk.dwDataOffset + chunk.cksize + (chunk.cksize & 1u);
}

}  // namespace

std::unique_ptr<RiffFile> RiffFile::Open(const std::string& path, RiffOpenMode mode) {
  std::FILE* file =
      mode == RiffOpenMode::read ? OpenRegularFileStream(path) : std::fopen(path.c_str(), "w+b");
  if (file == nullptr) return nullptr;
  std::setvbuf(file, nullptr, _IOFBF, kBufferBytes);
  return std::unique_ptr<RiffFile>(new RiffFile(file));
}

RiffFile::RiffFile(std::FILE* file) : file_(file) {}

RiffFile::~RiffFile() { std::fclose(file_); }

void RiffFile::SwitchDirection(bool writing) {
  // C requires a positioning call between reading and writing on one stream; a seek by 0 is
  // enough.
  if (writing != lastWasWrite_) std::fseek(file_, 0, SEEK_CUR);
  lastWasWrite_ = writing;
}

int64_t RiffFile::Read(void* buffer, int64_t bytes) {
  if (bytes < 0) return -1;
  SwitchDirection(false);
  const size_t got = std::fread(buffer, 1, static_cast<size_t>(bytes), file_);
  // A short count at the end of the file is returned as it is; only a stream error gives -1.
  if (got < static_cast<size_t>(bytes) && std::ferror(file_)) return -1;
  return static_cast<int64_t>(got);
}

int64_t RiffFile::Write(const void* buffer, int64_t bytes) {
  if (bytes < 0) return -1;
  SwitchDirection(true);
  const size_t put = std::fwrite(buffer, 1, static_cast<size_t>(bytes), file_);
  if (put < static_cast<size_t>(bytes)) return -1;
  return static_cast<int64_t>(put);
}

int64_t RiffFile::Seek(int64_t offset, int origin) {
  int whence = SEEK_SET;
  if (origin == 1) {
    whence = SEEK_CUR;
  } else if (origin == 2) {
    whence = SEEK_END;
  } else if (origin != 0) {
    return -1;
  }
  if (whence == SEEK_SET && offset < 0) return -1;
  if (fseeko(file_, static_cast<off_t>(offset), whence) != 0) return -1;
  return static_cast<int64_t>(ftello(file_));
}

bool RiffFile::Descend(ChunkInfo& chunk, const ChunkInfo* parent, DescendMode mode) {
  // Saved first because chunk is also the output; it stays untouched when the search fails.
  const uint32_t wanted = chunk.ckid;
  const int64_t parentEnd =
      parent != nullptr ? parent->dwDataOffset + static_cast<int64_t>(parent->cksize) : INT64_MAX;
  for (;;) {
    const int64_t start = Seek(0, 1);
    // The whole 8-byte header must fit inside the parent.
    if (start < 0 || start + 8 > parentEnd) return false;
    uint8_t header[8];
    if (Read(header, 8) != 8) return false;
    ChunkInfo found;
    found.ckid = GetLe32(header);
    found.cksize = GetLe32(header + 4);
    found.dwDataOffset = start + 8;
    if (mode == DescendMode::next || found.ckid == wanted) {
      // The form type is read past, but dwDataOffset still points at it because cksize counts
      // those 4 bytes.
      if (HasFormType(found.ckid)) {
        uint8_t form[4];
        if (Read(form, 4) != 4) return false;
        found.fccType = GetLe32(form);
      }
      chunk = found;
      return true;
    }
    if (Seek(PaddedEnd(found), 0) < 0) return false;
  }
}

bool RiffFile::Ascend(ChunkInfo& chunk) {
  if (chunk.dirty) {
    // The current position is taken as the end of the data, so the caller must not have sought
    // elsewhere.
    const int64_t end = Seek(0, 1);
    if (end < chunk.dwDataOffset) return false;
    const int64_t size = end - chunk.dwDataOffset;
    if (size > UINT32_MAX) return false;
    if ((size & 1) != 0) {
      const uint8_t pad = 0;
      if (Write(&pad, 1) != 1) return false;
    }
    if (static_cast<uint32_t>(size) != chunk.cksize) {
      uint8_t field[4];
      PutLe32(field, static_cast<uint32_t>(size));
      // The size field is the 4 bytes before the data. It is rewritten only when the size given to
      // CreateChunk was wrong, and excludes the pad byte.
      if (Seek(chunk.dwDataOffset - 4, 0) < 0 || Write(field, 4) != 4) return false;
      chunk.cksize = static_cast<uint32_t>(size);
    }
  }
  return Seek(PaddedEnd(chunk), 0) >= 0;
}

bool RiffFile::CreateChunk(ChunkInfo& chunk, bool riff) {
  const int64_t start = Seek(0, 1);
  if (start < 0) return false;
  if (riff) chunk.ckid = FourCC("RIFF");
  uint8_t header[12];
  PutLe32(header, chunk.ckid);
  PutLe32(header + 4, chunk.cksize);
  PutLe32(header + 8, chunk.fccType);
  const int64_t bytes = riff ? 12 : 8;
  if (Write(header, bytes) != bytes) return false;
  chunk.dwDataOffset = start + 8;
  // Makes Ascend measure the chunk and correct its size.
  chunk.dirty = true;
  return true;
}

bool RiffFile::Flush() { return std::fflush(file_) == 0; }

bool RiffFile::GetInfo() const { return std::ferror(file_) == 0; }

}  // namespace tamboro
