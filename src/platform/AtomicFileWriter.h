#pragma once
// Writes a user's file so that its previous version survives every failure. A regular file
// is written to a new file in the same folder first; that file then replaces the target
// (keeping its mode and, where allowed, its owner) or, when the target has other hard
// links, is copied into it, so every name sees the new contents. A target that is no
// regular file (a device, a named pipe) is written directly. Used by every writer of the
// user's files (beats, WAV and MIDI exports, decoded floats). One thread at a time.

#include <cstddef>
#include <string>

namespace tamboro {

class AtomicFileWriter {
 public:
  // Opens what Write fills. Throws std::system_error when an existing regular target is
  // read-only (its owner's write bit is off, or the caller may not write it), is a folder,
  // cannot be written (a pipe nobody reads), or when the folder refuses the new file.
  explicit AtomicFileWriter(const std::string& path);

  // Removes the temporary file unless Commit succeeded.
  ~AtomicFileWriter();

  AtomicFileWriter(const AtomicFileWriter&) = delete;
  AtomicFileWriter& operator=(const AtomicFileWriter&) = delete;

  // Appends `size` bytes. Throws std::system_error (a full disk, a file size limit).
  void Write(const void* data, std::size_t size);

  // Flushes the written bytes to disk without putting them in place yet, so that a set of
  // files can be made complete first and then put in place together. Throws
  // std::system_error; nothing more may be written after it.
  void Finish();

  // Puts the bytes in place of the target, flushed to disk (Finish, when not done yet).
  // Throws std::system_error.
  void Commit();

 private:
  void CopyIntoTarget();

  std::string target_;
  std::string temporary_;  // empty when the target is written directly
  int fd_ = -1;
  bool linked_ = false;  // a regular target with other hard links: copied, not replaced
  bool finished_ = false;
  bool committed_ = false;
};

// Makes a write beyond the file-size limit (ulimit -f) fail with EFBIG, which the writer
// reports, instead of killing the process with SIGXFSZ. Every program calls it at start.
void IgnoreFileSizeSignal();

}  // namespace tamboro
