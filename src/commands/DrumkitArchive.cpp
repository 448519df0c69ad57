#include "commands/DrumkitArchive.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <vector>

#include "commands/ArchiveLibrary.h"
#include "platform/DeferredTermination.h"
#include "platform/Quoted.h"
#include "platform/RegularFile.h"
#include "platform/TamboroError.h"

namespace tamboro {

namespace {

namespace fs = std::filesystem;

// Lets the unique_ptr free the reader on every way out, the throws included.
struct ArchiveCloser {
  void operator()(archive* a) const { Archive().archive_read_free(a); }
};

// libarchive reads from a descriptor without closing it; this closes it after the reader.
class Descriptor {
 public:
  explicit Descriptor(int fd) : fd_(fd) {}
  ~Descriptor() { ::close(fd_); }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;

 private:
  int fd_;
};

struct StreamCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};

// The entry's path inside `into`, or a refusal.
fs::path SafeEntryPath(const std::string& name) {
  const fs::path path(name);
  if (path.is_absolute()) {
    throw TamboroError("The archive entry " + Quoted(name) + " has an absolute path");
  }
  for (const fs::path& part : path) {
    // Compares whole components: "kit/../x" is refused, while "a..b" passes.
    if (part == "..") {
      throw TamboroError("The archive entry " + Quoted(name) + " leads out of its folder (\"..\")");
    }
  }
  return path;
}

void Refuse(archive* a, const std::string& path) {
  const char* reason = Archive().archive_error_string(a);
  throw TamboroError(Quoted(path) + " is not a readable drumkit archive: " +
                     (reason != nullptr ? reason : "it ends too early"));
}

[[noreturn]] void CannotUnpack(const std::string& name, const std::string& reason) {
  throw TamboroError("The archive entry " + Quoted(name) + " cannot be unpacked: " + reason);
}

// Writes the entry's data to `target`: a plain write, no fsync and no rename, since the file
// is only read again by this import and removed with its folder.
void UnpackFile(archive* a, const std::string& path, const std::string& name,
                const fs::path& target, int64_t& total) {
  const ArchiveFunctions& lib = Archive();
  const int fd =
      ::open(target.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0644);
  if (fd < 0) CannotUnpack(name, std::strerror(errno));
  std::unique_ptr<std::FILE, StreamCloser> out(::fdopen(fd, "wb"));
  if (!out) {
    ::close(fd);
    CannotUnpack(name, std::strerror(errno));
  }
  std::vector<char> buffer(1 << 16);
  la_ssize_t read;
  while ((read = lib.archive_read_data(a, buffer.data(), buffer.size())) > 0) {
    ThrowIfTerminationRequested();
    total += read;
    if (total > kMaxArchiveBytes) throw TamboroError(Quoted(path) + " expands past 1 GiB");
    if (std::fwrite(buffer.data(), 1, static_cast<size_t>(read), out.get()) !=
        static_cast<size_t>(read))
      CannotUnpack(name, std::strerror(errno));
  }
  if (read < 0) Refuse(a, path);
  if (std::fclose(out.release()) != 0) CannotUnpack(name, std::strerror(errno));
}

}  // namespace

void ExtractDrumkitArchive(const std::string& path, const std::string& into) {
  const ArchiveFunctions& lib = Archive();
  // Opened without waiting: a named pipe under the archive's name is refused at once.
  const int fd = OpenRegularFile(path);
  if (fd < 0) {
    throw TamboroError(Quoted(path) + " cannot be read: " +
                       (errno == EINVAL ? "it is not a regular file" : std::strerror(errno)));
  }
  const Descriptor descriptor(fd);
  std::unique_ptr<archive, ArchiveCloser> reader(lib.archive_read_new());
  archive* a = reader.get();
  // gzip or nothing: no filter that would run an outside program on what a stranger sent.
  lib.archive_read_support_filter_gzip(a);
  lib.archive_read_support_format_tar(a);
  lib.archive_read_support_format_gnutar(a);
  if (lib.archive_read_open_fd(a, fd, 1 << 16) != ARCHIVE_OK) Refuse(a, path);
  int64_t total = 0;
  for (int entries = 0;; ++entries) {
    ThrowIfTerminationRequested();
    archive_entry* entry = nullptr;
    const int status = lib.archive_read_next_header(a, &entry);
    if (status == ARCHIVE_EOF) break;
    if (status < ARCHIVE_WARN) Refuse(a, path);
    if (entries == kMaxArchiveEntries) {
      throw TamboroError(Quoted(path) + " holds more than " + std::to_string(kMaxArchiveEntries) +
                         " files and folders, more than any drumkit");
    }
    const char* raw = lib.archive_entry_pathname(entry);
    const std::string name = raw != nullptr ? raw : "";
    const fs::path relative = SafeEntryPath(name);
    if (lib.archive_entry_hardlink(entry) != nullptr ||
        lib.archive_entry_symlink(entry) != nullptr ||
        lib.archive_entry_filetype(entry) == AE_IFLNK) {
      throw TamboroError("The archive entry " + Quoted(name) + " is a link");
    }
    const fs::path target = fs::path(into) / relative;
    const auto type = lib.archive_entry_filetype(entry);
    std::error_code error;
    if (type == AE_IFDIR) {
      fs::create_directories(target, error);
      if (error) CannotUnpack(name, error.message());
      continue;
    }
    if (type != AE_IFREG) {
      throw TamboroError("The archive entry " + Quoted(name) + " is a device or special file");
    }
    // The header's size first, so a bomb is refused before any of it is written; then what
    // is really read, in case the header understates it.
    if (lib.archive_entry_size_is_set(entry) &&
        total + lib.archive_entry_size(entry) > kMaxArchiveBytes)
      throw TamboroError(Quoted(path) + " expands past 1 GiB");
    fs::create_directories(target.parent_path(), error);
    if (error) CannotUnpack(name, error.message());
    UnpackFile(a, path, name, target, total);
  }
}

}  // namespace tamboro
