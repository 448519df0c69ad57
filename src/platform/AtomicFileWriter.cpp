#include "platform/AtomicFileWriter.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <filesystem>
#include <system_error>
#include <utility>
#include <vector>

#include "platform/ReadOnlyFile.h"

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

// Appends at the file position when `offset` is negative, else writes at `offset`.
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
    if (written == 0) throw std::system_error(ENOSPC, std::generic_category(), what);
    bytes += written;
    size -= static_cast<std::size_t>(written);
    if (offset >= 0) offset += written;
  }
}

class FileDescriptor {
 public:
  explicit FileDescriptor(int fd) : fd_(fd) {}
  ~FileDescriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  int get() const { return fd_; }
  // Closes now, so that a failure of the close is seen.
  int Close() { return ::close(std::exchange(fd_, -1)); }

 private:
  int fd_;
};

}  // namespace

AtomicFileWriter::AtomicFileWriter(const std::string& path) : target_(path) {
  struct stat existing {};
  const bool exists = ::stat(path.c_str(), &existing) == 0;
  if (exists && S_ISDIR(existing.st_mode))
    throw std::system_error(EISDIR, std::generic_category(), path);
  if (exists && !S_ISREG(existing.st_mode)) {
    // A device or a named pipe is not replaced but written into, through the name as given
    // (/dev/stdout names no file). The open does not wait, so a pipe that nobody reads is
    // refused at once (ENXIO).
    fd_ = ::open(path.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd_ < 0) ThrowErrno(path);
    ::fcntl(fd_, F_SETFL, ::fcntl(fd_, F_GETFL) & ~O_NONBLOCK);
    return;
  }
  target_ = ResolveTarget(path);
  // A read-only file stays as it is, also for root; access() refuses a file of someone
  // else that a rename in a folder open to the caller would still replace.
  if (exists && (IsReadOnly(target_) || ::access(target_.c_str(), W_OK) != 0))
    throw std::system_error(EACCES, std::generic_category(), path);
  linked_ = exists && existing.st_nlink > 1;

  // A short name, so a target whose name is near the 255-byte limit still gets one.
  static std::atomic<unsigned> counter{0};
  const std::string stem = FolderOf(target_) + "/.tamboro-" + std::to_string(::getpid()) + "-";
  for (int attempt = 0; fd_ < 0; ++attempt) {
    temporary_ = stem + std::to_string(counter++);
    fd_ = ::open(temporary_.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd_ < 0 && (errno != EEXIST || attempt > 100)) {
      temporary_.clear();
      ThrowErrno(path);
    }
  }
  if (exists && !linked_) {
    // The replacement keeps the owner where the caller may give it (root; or a group the
    // user belongs to), then the mode, which a change of owner may have cut.
    if (::fchown(fd_, existing.st_uid, existing.st_gid) != 0)
      (void)::fchown(fd_, static_cast<uid_t>(-1), existing.st_gid);
    ::fchmod(fd_, existing.st_mode & 07777);
  }
}

AtomicFileWriter::~AtomicFileWriter() {
  if (fd_ >= 0) ::close(fd_);
  if (!temporary_.empty() && !committed_) ::unlink(temporary_.c_str());
}

void AtomicFileWriter::Write(const void* data, std::size_t size) {
  WriteAll(fd_, data, size, -1, target_);
}

void AtomicFileWriter::Finish() {
  if (finished_ || temporary_.empty()) return;
  if (::fsync(fd_) != 0) ThrowErrno(target_);
  // A linked target is copied from the open file.
  if (!linked_ && ::close(std::exchange(fd_, -1)) != 0) ThrowErrno(target_);
  finished_ = true;
}

void AtomicFileWriter::Commit() {
  if (temporary_.empty()) {
    // Written directly: a device or a pipe has nothing to flush or rename.
    if (::close(std::exchange(fd_, -1)) != 0) ThrowErrno(target_);
    committed_ = true;
    return;
  }
  Finish();
  if (linked_) {
    CopyIntoTarget();
    return;  // the temporary file goes with the destructor
  }
  if (::rename(temporary_.c_str(), target_.c_str()) != 0) ThrowErrno(target_);
  committed_ = true;
  // The rename itself reaches the disk with the folder; a failure here loses nothing.
  const int folder = ::open(FolderOf(target_).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (folder >= 0) {
    ::fsync(folder);
    ::close(folder);
  }
}

// Overwrites the hard-linked target with the complete temporary file. The room for the
// new contents is taken first, so a full disk or a size limit fails before a byte of the
// old contents is touched, and the old length is given back then.
void AtomicFileWriter::CopyIntoTarget() {
  struct stat written {};
  if (::fstat(fd_, &written) != 0) ThrowErrno(target_);
  FileDescriptor target(::open(target_.c_str(), O_WRONLY | O_CLOEXEC));
  if (target.get() < 0) ThrowErrno(target_);
  struct stat old {};
  if (::fstat(target.get(), &old) != 0) ThrowErrno(target_);
  if (written.st_size > old.st_size && ::fallocate(target.get(), 0, 0, written.st_size) != 0 &&
      errno != EOPNOTSUPP) {
    const int error = errno;
    (void)::ftruncate(target.get(), old.st_size);
    throw std::system_error(error, std::generic_category(), target_);
  }
  std::vector<unsigned char> buffer(1 << 16);
  for (off_t offset = 0; offset < written.st_size;) {
    const ssize_t got = ::pread(fd_, buffer.data(), buffer.size(), offset);
    if (got < 0 && errno == EINTR) continue;
    if (got == 0) errno = EIO;  // the file shrank under us
    if (got <= 0) ThrowErrno(target_);
    WriteAll(target.get(), buffer.data(), static_cast<std::size_t>(got), offset, target_);
    offset += got;
  }
  if (::ftruncate(target.get(), written.st_size) != 0 || ::fsync(target.get()) != 0 ||
      target.Close() != 0) {
    ThrowErrno(target_);
  }
}

void IgnoreFileSizeSignal() { std::signal(SIGXFSZ, SIG_IGN); }

}  // namespace tamboro
