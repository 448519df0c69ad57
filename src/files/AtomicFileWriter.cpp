/*
 * Bytes go through one descriptor to a hidden temporary file, after the constructor has refused
 * folders and read-only targets. Write appends and WriteAt patches earlier bytes, both through
 * WriteAll. Commit must come last, since it gives up the descriptor; until its rename succeeds,
 * the destructor deletes the temporary file.
 */
#include "files/AtomicFileWriter.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <filesystem>
#include <system_error>

namespace tamboro {

namespace {

[[noreturn]] void ThrowErrno(const std::string& what) {
  throw std::system_error(errno, std::generic_category(), what);
}

std::string FolderOf(const std::string& path) {
  const std::string folder = std::filesystem::path(path).parent_path().string();
  return folder.empty() ? "." : folder;
}

// A link is followed, so that saving replaces the file it names and the link stays.
std::string ResolveTarget(const std::string& path) {
  std::error_code error;
  if (std::filesystem::is_symlink(path, error)) {
    const auto resolved = std::filesystem::weakly_canonical(path, error);
    if (!error) return resolved.string();
  }
  return path;
}

// A negative offset appends at the descriptor's own position. Otherwise pwrite is used, which
// leaves that position alone, so a later Write still continues where the last one ended. The loop
// is needed because either call may take only part of the bytes.
void WriteAll(int fd, const void* data, std::size_t size, std::int64_t offset,
              const std::string& what) {
  const auto* bytes = static_cast<const unsigned char*>(data);
  while (size > 0) {
    const ssize_t written =
        offset < 0 ? ::write(fd, bytes, size) : ::pwrite(fd, bytes, size, offset);
    if (written < 0) {
      if (errno == EINTR) continue;
      ThrowErrno(what);
    }
    // Zero progress counts as a full disk; without this the loop could spin forever.
    if (written == 0) throw std::system_error(ENOSPC, std::generic_category(), what);
    bytes += written;
    size -= static_cast<std::size_t>(written);
    if (offset >= 0) offset += written;
  }
}

}  // namespace

AtomicFileWriter::AtomicFileWriter(const std::string& path) : target_(ResolveTarget(path)) {
  struct stat existing {};
  const bool exists = ::stat(target_.c_str(), &existing) == 0;
  if (exists && S_ISDIR(existing.st_mode))
    throw std::system_error(EISDIR, std::generic_category(), path);
  // The owner's write bit is the read-only attribute; checked as such, since a rename would
  // replace the file regardless (and root may write anything).
  if (exists && (existing.st_mode & S_IWUSR) == 0)
    throw std::system_error(EACCES, std::generic_category(), path);

  static std::atomic<unsigned> counter{0};
  // For /a/x.wav, process 4711 first tries /a/.x.wav.4711-0.part; staying in the folder keeps the
  // rename within one file system.
  const std::string stem =
      FolderOf(target_) + "/." + std::filesystem::path(target_).filename().string() + ".";
  for (int attempt = 0; fd_ < 0; ++attempt) {
    temporary_ = stem + std::to_string(::getpid()) + "-" + std::to_string(counter++) + ".part";
    fd_ = ::open(temporary_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd_ < 0 && (errno != EEXIST || attempt > 100)) ThrowErrno(path);
  }
  // The rename brings in a new file, so the old permission bits are copied over; fchmod ignores
  // the umask.
  if (exists) ::fchmod(fd_, existing.st_mode & 07777);
}

AtomicFileWriter::~AtomicFileWriter() {
  if (fd_ >= 0) ::close(fd_);
  if (!committed_) ::unlink(temporary_.c_str());
}

void AtomicFileWriter::Write(const void* data, std::size_t size) {
  WriteAll(fd_, data, size, -1, target_);
}

void AtomicFileWriter::WriteAt(std::uint64_t offset, const void* data, std::size_t size) {
  WriteAll(fd_, data, size, static_cast<std::int64_t>(offset), target_);
}

void AtomicFileWriter::Commit() {
  // The data must be on disk before the rename, or a crash could leave the target's name on
  // incomplete contents.
  if (::fsync(fd_) != 0) ThrowErrno(target_);
  const int fd = fd_;
  // Cleared before close, so the destructor can't close the descriptor again when close reports an
  // error.
  fd_ = -1;
  if (::close(fd) != 0) ThrowErrno(target_);
  if (::rename(temporary_.c_str(), target_.c_str()) != 0) ThrowErrno(target_);
  committed_ = true;
  // The rename itself reaches the disk with the folder; a failure here loses nothing.
  const int folder = ::open(FolderOf(target_).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (folder >= 0) {
    ::fsync(folder);
    ::close(folder);
  }
}

}  // namespace tamboro
