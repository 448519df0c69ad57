/*
 * Walks a tar archive entry by entry through libarchive, checks an entry's name and kind before
 * creating its folder or file, and copies file contents in blocks of up to 64 KiB. One byte total
 * runs across the whole archive. A refusal is an exception that leaves the loop at once, so
 * entries committed earlier stay on disk.
 */
#include "commands/DrumkitArchive.h"

#include <filesystem>
#include <memory>
#include <vector>

#include "commands/ArchiveLibrary.h"
#include "platform/AtomicFileWriter.h"
#include "platform/TamboroError.h"

namespace tamboro {

namespace {

namespace fs = std::filesystem;

// Lets the unique_ptr free the reader on every way out, the throws included.
struct ArchiveCloser {
  void operator()(archive* a) const { Archive().archive_read_free(a); }
};

std::string Quoted(const std::string& text) { return "\"" + text + "\""; }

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

// Does not return, and callers rely on that. It needs the reader still open, since the reason is
// read from it.
void Refuse(archive* a, const std::string& path) {
  throw TamboroError(Quoted(path) +
                     " is not a readable drumkit archive: " + Archive().archive_error_string(a));
}

}  // namespace

void ExtractDrumkitArchive(const std::string& path, const std::string& into) {
  const ArchiveFunctions& lib = Archive();
  std::unique_ptr<archive, ArchiveCloser> reader(lib.archive_read_new());
  archive* a = reader.get();
  // gzip or nothing: no filter that would run an outside program on what a stranger sent.
  lib.archive_read_support_filter_gzip(a);
  lib.archive_read_support_format_tar(a);
  lib.archive_read_support_format_gnutar(a);
  if (lib.archive_read_open_filename(a, path.c_str(), 1 << 16) != ARCHIVE_OK) Refuse(a, path);
  // Counts bytes really unpacked, over all entries: after 600 MiB, a header announcing 500 MiB
  // more is refused.
  int64_t total = 0;
  for (;;) {
    archive_entry* entry = nullptr;
    const int status = lib.archive_read_next_header(a, &entry);
    if (status == ARCHIVE_EOF) break;
    // Libarchive's codes get more negative with severity, so a warning passes and a failure stops
    // here.
    if (status < ARCHIVE_WARN) Refuse(a, path);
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
    if (type == AE_IFDIR) {
      fs::create_directories(target);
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
    // A tar file may hold a file without an entry for its folder.
    fs::create_directories(target.parent_path());
    AtomicFileWriter out(target.string());
    std::vector<char> buffer(1 << 16);
    la_ssize_t read;
    while ((read = lib.archive_read_data(a, buffer.data(), buffer.size())) > 0) {
      total += read;
      if (total > kMaxArchiveBytes) throw TamboroError(Quoted(path) + " expands past 1 GiB");
      out.Write(buffer.data(), static_cast<size_t>(read));
    }
    if (read < 0) Refuse(a, path);
    out.Commit();
  }
}

}  // namespace tamboro
