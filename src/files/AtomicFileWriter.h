#pragma once
// Writes a file so that its previous version survives every failure: the bytes go to a new
// file in the same folder, which replaces the target only when it is complete and on disk.
// Used by every writer of the user's files (beats, WAV and MIDI exports). GUI thread only.

#include <cstddef>
#include <cstdint>
#include <string>

namespace tamboro {

class AtomicFileWriter {
 public:
  // Creates the temporary file beside `path`. Throws std::system_error when an existing
  // target is read-only (its owner may not write it) or is a folder, or when the folder
  // refuses the new file.
  explicit AtomicFileWriter(const std::string& path);

  // Removes the temporary file unless Commit succeeded.
  ~AtomicFileWriter();

  AtomicFileWriter(const AtomicFileWriter&) = delete;
  AtomicFileWriter& operator=(const AtomicFileWriter&) = delete;

  // Appends `size` bytes. Throws std::system_error (a full disk, a file size limit).
  void Write(const void* data, std::size_t size);

  // Overwrites `size` bytes at `offset` of what was written so far.
  void WriteAt(std::uint64_t offset, const void* data, std::size_t size);

  // Flushes the data to disk and renames the file over the target. Throws std::system_error.
  void Commit();

 private:
  std::string target_;
  std::string temporary_;
  int fd_ = -1;
  bool committed_ = false;
};

}  // namespace tamboro
